// A host for benchmarks: it answers a J8 facility from tables built beforehand, so that its
// own share of a command is small and the same for every side that calls it, and it allocates
// nothing while it answers. For the check that two sides send the same bytes it can keep a
// copy of every command text it receives.
//
// The facility:
//   devices   "J8 SDI Router" 12, "J8 Audio Router" 13, "J8 Package Names" 14,
//             "J8 Package XPTS" 15; "PI" and "PS" answer "1"
//   packages  source package p (RN 15 0 p) is "p+4,p+6", destination package p (RN 15 1 p)
//             is "p+19,p+20", for p from 1 to 40; "-,-" for any other
//   names     every router source and destination 0 to 64 (RN 12|13 0|1 n) has a name of
//             exactly 80 characters
// Every other command gets no reply. Replies are texts the host keeps for its whole life: a
// hand-back of one is counted and otherwise ignored.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vrix_client_callback.h"

namespace vrix_bench {

class answering_host final : public vrix_client_callback {
public:
    static constexpr int32_t sdiRouter = 12;
    static constexpr int32_t audioRouter = 13;
    static constexpr int32_t packageXpts = 15;
    static constexpr int32_t lastNumber = 64;
    static constexpr int32_t lastPackage = 40;
    static constexpr std::size_t nameLength = 80;

    answering_host() {
        for (int32_t p = 0; p <= lastNumber; ++p) {
            const bool package = p >= 1 && p <= lastPackage;
            sourcePackages_.push_back(package ? std::to_string(p + 4) + "," + std::to_string(p + 6) : "-,-");
            destPackages_.push_back(package ? std::to_string(p + 19) + "," + std::to_string(p + 20) : "-,-");
            for (int router = 0; router < 2; ++router) {
                for (int kind = 0; kind < 2; ++kind) {
                    std::string name = std::string(router == 0 ? "SDI " : "Audio ") +
                                       (kind == 0 ? "source " : "destination ") + std::to_string(p) + " ";
                    name.resize(nameLength, '.');
                    names_[router][kind].push_back(name);
                }
            }
        }
    }

    // While `record` is set, every command text is copied into it.
    std::vector<std::string>* record = nullptr;
    long releases = 0;

    void* callback(void* data, int32_t reason) override {
        if (reason == CB_RELEASE) {
            ++releases;
            return nullptr;
        }
        if (reason != CB_COMMAND || data == nullptr) return nullptr;
        const char* text = static_cast<const char*>(data);
        if (record != nullptr) record->emplace_back(text);
        return const_cast<char*>(answer(text));
    }

private:
    // Reads a decimal number with an optional '-' at `text`, moving past it and one space.
    static int32_t number(const char*& text) {
        const bool negative = *text == '-';
        if (negative) ++text;
        int32_t value = 0;
        while (*text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
        if (*text == ' ') ++text;
        return negative ? -value : value;
    }

    const char* answer(const char* text) const {
        if (text[0] == 'R' && text[1] == 'N' && text[2] == ' ') {
            const char* at = text + 3;
            const int32_t device = number(at);
            const int32_t kind = number(at);
            const int32_t index = number(at);
            if (kind != 0 && kind != 1) return nullptr;
            const bool inRange = index >= 0 && index <= lastNumber;
            if (device == packageXpts) {
                if (!inRange) return "-,-";
                return (kind == 0 ? sourcePackages_ : destPackages_)[static_cast<std::size_t>(index)].c_str();
            }
            if ((device != sdiRouter && device != audioRouter) || !inRange) return nullptr;
            return names_[device == sdiRouter ? 0 : 1][kind][static_cast<std::size_t>(index)].c_str();
        }
        if (std::strncmp(text, "SD '", 4) == 0) {
            static const char* const devices[][2] = {{"SD 'J8 SDI Router'", "12 0"},
                                                     {"SD 'J8 Audio Router'", "13 0"},
                                                     {"SD 'J8 Package Names'", "14 0"},
                                                     {"SD 'J8 Package XPTS'", "15 0"}};
            for (const auto& device : devices) {
                if (std::strcmp(text, device[0]) == 0) return device[1];
            }
            return nullptr;
        }
        if (std::strncmp(text, "PI ", 3) == 0 || std::strncmp(text, "PS ", 3) == 0) return "1";
        return nullptr;
    }

    std::vector<std::string> sourcePackages_;
    std::vector<std::string> destPackages_;
    std::vector<std::string> names_[2][2];  // [SDI, audio][source, destination][number]
};

}  // namespace vrix_bench
