// The facility the emulated host stands for: its devices by instance name and number, the
// routers with their source and destination names and current crosspoints, and the package
// devices with their package names and package crosspoint entries.
//
// Numbers are 1-based throughout: source 1 is the first source of a router, package 1 the
// first package of a list; 0 means none, as it does for the panel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrix_host {

enum class device_type {
    router,         // sources, destinations and crosspoints; answers "RN", "RC", "RR", "RP"
    package_names,  // the names of the source packages (kind 0) and destination packages (kind 1)
    package_xpts,   // the package crosspoint entries "video,audio" of the same packages
    other,          // found by "SD" and nothing else
};

const char* device_type_name(device_type type);

struct device {
    std::string name;     // instance name, as "SD" asks for it
    int32_t number = 0;   // 1 or more, unique in the facility
    device_type type = device_type::other;
    int32_t second = 0;   // the second number of the reply to "SD"
    // Router: source and destination names. Package names: source and destination package
    // names. Package XPTS: the entries of source and destination packages.
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    // Router only: crosspoints[d] is the source now on destination d (0 = none); entry 0 is
    // unused, so the vector has destinations.size() + 1 entries.
    std::vector<int32_t> crosspoints;

    // The source (kind 0) or destination (kind 1) text with number `index`, if there is one.
    std::optional<std::string> entry(int32_t kind, int32_t index) const;
    const std::vector<std::string>& entries(int32_t kind) const { return kind == 0 ? sources : destinations; }
};

class facility {
public:
    facility() = default;
    explicit facility(std::vector<device> devices) : devices_(std::move(devices)) {}

    const std::vector<device>& devices() const { return devices_; }
    const device* find(std::string_view name) const;
    const device* find(int32_t number) const;
    device* find(int32_t number);

    // Routes `source` to `destination` on router `number`. False when there is no such router,
    // source (1 to the number of sources) or destination; nothing changes then.
    bool route(int32_t number, int32_t source, int32_t destination);
    // The source now on `destination` of router `number` (0 = none or no such crosspoint).
    int32_t crosspoint(int32_t number, int32_t destination) const;

private:
    std::vector<device> devices_;
};

// Whether `entry` is a package crosspoint entry: two parts joined by ',', each a decimal number
// or "-" for none.
bool is_package_entry(const std::string& entry);

// Reads a facility file (format in docs/host.md). Errors are input_error naming the file and
// the line.
facility load_facility(const std::filesystem::path& path);
facility parse_facility(const std::string& text, const std::string& file);

}  // namespace vrix_host
