// The bound for the J8 panel's notifications: the same work written by hand, each command
// printed with snprintf into a stack buffer, each reply copied into a stack buffer. It sends
// the host exactly the texts the panel sends for what the benchmarks measure (a source or a
// destination selection with Undo not armed and nothing else selected, a tick of the flash
// timer, a router report) and makes the same host calls, hand-backs included. It knows the
// device numbers the benchmark facility gives; start-up, deselection and the actions are not
// measured and not written here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_records.h"
#include "vrix_client_callback.h"

namespace vrix_bench {

// Dispatches each host notification by reason to one of three handlers, which call back into the
// host with text commands before returning. A selection asks for the package's entry, splits it
// into a video and an audio number, looks up router names and writes the results to panel
// controls. Router reports fill the two tally tables that a later destination selection reads.
// That selection in turn stores the destinations that decide whether a later report also writes a
// text, so the order of notifications affects what is sent.
class hand_formatted_panel final : public vrix_client_callback {
public:
    hand_formatted_panel(vrix_client_callback* host, int32_t sdiRouter, int32_t audioRouter,
                         int32_t packageXpts)
        : host_(host), sdiRouter_(sdiRouter), audioRouter_(audioRouter), packageXpts_(packageXpts) {}

    void* callback(void* data, int32_t reason) override {
        switch (reason) {
        case CB_CONTROL_EVENT:
            controlEvent(*static_cast<const controlEventRecord*>(data));
            break;
        case CB_ROUTER_REPORT:
            routerReport(*static_cast<const routerReportRecord*>(data));
            break;
        case CB_TIMER:
            // The timer id travels in the pointer value itself, so `data` is converted here and
            // not dereferenced as in the other cases.
            timerEvent(static_cast<int32_t>(reinterpret_cast<intptr_t>(data)));
            break;
        default:
            break;
        }
        return nullptr;
    }

private:
    // Destination 64 is itself valid, which is why the tally tables have one entry more than this.
    static constexpr int32_t lastDestination = 64;
    static constexpr std::size_t textSize = 256;

    void send(const char* text) { host_->callback(const_cast<char*>(text), CB_COMMAND); }

    // "RN device kind index"; the reply copied into `out` (empty without one), then handed back.
    void routerName(int32_t device, int32_t kind, int32_t index, char (&out)[textSize]) {
        char text[textSize];
        std::snprintf(text, sizeof text, "RN %d %d %d", device, kind, index);
        void* reply = host_->callback(text, CB_COMMAND);
        out[0] = '\0';
        if (reply != nullptr) {
            const std::size_t length = std::strlen(static_cast<const char*>(reply));
            // One byte is kept for the terminator: a reply of 255 characters is copied whole, a
            // longer one is cut to 255.
            const std::size_t kept = length < textSize ? length : textSize - 1;
            std::memcpy(out, reply, kept);
            out[kept] = '\0';
        }
        // Must come after the copy, since the reply is the host's again from here on. It runs for
        // a null reply too, so each query makes exactly one hand-back.
        host_->callback(reply, CB_RELEASE);
    }

    void putText(const char* value, const char* control) {
        char text[textSize];
        std::snprintf(text, sizeof text, "TP 'text=%s' '1' '%s'", value, control);
        send(text);
    }

    void putNumber(int32_t value, const char* control) {
        char text[textSize];
        std::snprintf(text, sizeof text, "TP 'text=%d' '1' '%s'", value, control);
        send(text);
    }

    // "-" and an empty text both give 0, so the entry "-,-" selects number 0 on both routers.
    static int32_t part(const char* text) { return std::strcmp(text, "-") == 0 ? 0 : std::atoi(text); }

    // Cuts `entry` in place at the comma: "20,21" gives video 20 and audio 21. Without a comma the
    // audio part stays empty and becomes 0.
    static void splitEntry(char* entry, int32_t& video, int32_t& audio) {
        char* comma = std::strchr(entry, ',');
        const char* right = "";
        if (comma != nullptr) {
            *comma = '\0';
            right = comma + 1;
        }
        video = part(entry);
        audio = part(right);
    }

    // A destination outside the table counts as carrying source 0, which keeps a number parsed
    // from a reply from indexing out of bounds.
    static int32_t tallyOf(const int32_t (&table)[lastDestination + 1], int32_t destination) {
        return destination < 0 || destination > lastDestination ? 0 : table[destination];
    }

    void controlEvent(const controlEventRecord& event) {
        if (std::strcmp(event.panel, "1") != 0) return;
        const bool sources = std::strcmp(event.control, "Sources") == 0;
        if (!sources && std::strcmp(event.control, "Destinations") != 0) return;
        if (std::strcmp(event.command->name, "index") != 0) return;
        if (sources) {
            sourceSelection(std::atoi(event.command->value));
        } else {
            destinationSelection(std::atoi(event.command->value));
        }
    }

    // Three queries come first, then four texts: 7 commands. With the entry "5,7" the names asked
    // for are video source 5 and audio source 7.
    void sourceSelection(int32_t package) {
        char entry[textSize];
        routerName(packageXpts_, 0, package, entry);
        splitEntry(entry, videoSource_, audioSource_);
        char videoName[textSize];
        routerName(sdiRouter_, 0, videoSource_, videoName);
        char audioName[textSize];
        routerName(audioRouter_, 0, audioSource_, audioName);
        putText(videoName, "NewVidTally");
        putNumber(videoSource_, "NewVidTallyNo");
        putText(audioName, "NewAudTally");
        putNumber(audioSource_, "NewAudTallyNo");
    }

    // Five queries and eight texts make 13 commands. `name` is reused for each lookup, so its text
    // must be sent before the next routerName call overwrites it.
    void destinationSelection(int32_t package) {
        destSelected_ = true;
        char entry[textSize];
        routerName(packageXpts_, 1, package, entry);
        splitEntry(entry, videoDest_, audioDest_);
        char name[textSize];

        const int32_t videoTallySource = tallyOf(videoTally_, videoDest_);
        routerName(sdiRouter_, 0, videoTallySource, name);
        putText(name, "VidTally");
        putNumber(videoTallySource, "VidTallyNo");

        const int32_t audioTallySource = tallyOf(audioTally_, audioDest_);
        routerName(audioRouter_, 0, audioTallySource, name);
        putText(name, "AudTally");
        putNumber(audioTallySource, "AudTallyNo");

        // Audio sends the number before the name, video below the name before the number. The
        // order counts, because the benchmark compares the command sequence with the panel's.
        routerName(audioRouter_, 1, audioDest_, name);
        putNumber(audioDest_, "AudDestNo");
        putText(name, "AudDest");

        routerName(sdiRouter_, 1, videoDest_, name);
        putText(name, "VidDest");
        putNumber(videoDest_, "VidDestNo");
    }

    void timerEvent(int32_t id) {
        if (id != 1) return;
        // Subtracting as unsigned makes the count wrap at the lowest value, where signed
        // arithmetic would overflow.
        flashCount_ = static_cast<int32_t>(static_cast<uint32_t>(flashCount_) - 1u);
        char text[textSize];
        // The count runs downwards from 0, so odd values give a remainder of -1, hence the test
        // against 0 and not 1. The first tick (-1) sends QX_TakeLow, the second (-2) QX_TakeHigh.
        std::snprintf(text, sizeof text, "TP 'statesheet=%s' '1' 'Take'",
                      flashCount_ % 2 != 0 ? "QX_TakeLow" : "QX_TakeHigh");
        send(text);
    }

    void routerReport(const routerReportRecord& report) {
        if (report.index < 0 || report.index > lastDestination) return;
        if (report.device == sdiRouter_) {
            // Stored even when nothing is selected, so that a later destination selection finds
            // the current source.
            videoTally_[report.index] = report.value;
            // The name comes with the report, so no query is needed and one command is sent.
            if (destSelected_ && report.index == videoDest_) putText(report.text, "VidTally");
        }
        if (report.device == audioRouter_) {
            audioTally_[report.index] = report.value;
            if (destSelected_ && report.index == audioDest_) putText(report.text, "AudTally");
        }
    }

    // Not owned: the host must outlive every callback made on this object.
    vrix_client_callback* host_;
    int32_t sdiRouter_;
    int32_t audioRouter_;
    int32_t packageXpts_;
    int32_t videoSource_ = 0;
    int32_t audioSource_ = 0;
    int32_t videoDest_ = 0;
    int32_t audioDest_ = 0;
    int32_t flashCount_ = 0;
    int32_t videoTally_[lastDestination + 1] = {};
    int32_t audioTally_[lastDestination + 1] = {};
    // Until a destination is chosen, videoDest_ and audioDest_ hold 0, which is also a valid
    // index. This flag keeps reports for destination 0 from writing a text before then.
    bool destSelected_ = false;
};

}  // namespace vrix_bench
