/*
 * Looks up devices and their crosspoints in memory, and builds that model from a JSON description.
 * Loading from a path and parsing from text meet in one reader, which checks each device as it
 * reads it and then rejects names and numbers already taken. Routing and crosspoint queries rely
 * on what the reader sets up: a router's crosspoint table has one slot more than it has
 * destinations, so a 1-based destination number is the index itself. Source 0 in that table means
 * that nothing is routed there.
 */
#include "model/facility.h"

#include <limits>
#include <set>

#include "model/input_error.h"
#include "model/json_file.h"
#include "model/message_text.h"

namespace vrix_host {

// The words are the same ones read_device accepts as a device's "type", so a change to one needs
// the same change to the other.
const char* device_type_name(device_type type) {
    switch (type) {
    case device_type::router: return "router";
    case device_type::package_names: return "package_names";
    case device_type::package_xpts: return "package_xpts";
    case device_type::other: return "other";
    }
    // Reached only for a value that is none of the enumerators; the switch has no default, so a
    // compiler can warn when a new type is not handled.
    return "other";
}

// `index` is 1-based: with three entries, 1 gives the first, 3 the last, and 0 or 4 gives nothing.
// The kind is checked before entries() is asked for a list.
std::optional<std::string> device::entry(int32_t kind, int32_t index) const {
    if (kind != 0 && kind != 1) return std::nullopt;
    const std::vector<std::string>& list = entries(kind);
    if (index < 1 || static_cast<std::size_t>(index) > list.size()) return std::nullopt;
    return list[static_cast<std::size_t>(index) - 1];
}

const device* facility::find(std::string_view name) const {
    for (const device& d : devices_) {
        if (d.name == name) return &d;
    }
    return nullptr;
}

const device* facility::find(int32_t number) const {
    for (const device& d : devices_) {
        if (d.number == number) return &d;
    }
    return nullptr;
}

// The pointer leads into devices_ itself, which is how route() changes a crosspoint in place.
device* facility::find(int32_t number) {
    for (device& d : devices_) {
        if (d.number == number) return &d;
    }
    return nullptr;
}

// Changes nothing and returns false unless the number is a router's and both source and
// destination are within its lists. Source 0 is refused, so a route can replace a source but not
// clear a destination.
bool facility::route(int32_t number, int32_t source, int32_t destination) {
    device* router = find(number);
    if (router == nullptr || router->type != device_type::router) return false;
    if (source < 1 || static_cast<std::size_t>(source) > router->sources.size()) return false;
    if (destination < 1 || static_cast<std::size_t>(destination) > router->destinations.size()) return false;
    router->crosspoints[static_cast<std::size_t>(destination)] = source;
    return true;
}

// The result 0 covers an unknown device, one that is not a router, a destination out of range and
// a destination with no source. The type check comes before the indexing because read_device
// leaves the table of other device types empty.
int32_t facility::crosspoint(int32_t number, int32_t destination) const {
    const device* router = find(number);
    if (router == nullptr || router->type != device_type::router) return 0;
    if (destination < 1 || static_cast<std::size_t>(destination) > router->destinations.size()) return 0;
    return router->crosspoints[static_cast<std::size_t>(destination)];
}

namespace {

// Nine digits at most keeps any accepted number within int32_t; signs and spaces do not pass.
bool is_entry_part(const std::string& part) {
    if (part == "-") return true;
    if (part.empty() || part.size() > 9) return false;
    for (char c : part) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

device read_device(const json_node& node) {
    node.require_object("a device", {"name", "number", "type", "second", "sources", "destinations",
                                     "crosspoints"});
    device d;
    d.name = node.member("name", "a device").as_string("the device's instance name");
    if (d.name.empty()) node.member("name", "a device").fail_expected("a device's instance name (not empty)");
    // Built as soon as the name is known, so that later messages can say which device they
    // concern; the name is escaped since it comes from the input.
    const std::string what = "device \"" + escaped(d.name) + "\"";
    d.number = node.member("number", what).as_int("the number of " + what, 1,
                                                  std::numeric_limits<int32_t>::max());
    if (node.has("second")) {
        d.second = node.member("second", what).as_int("the second number of " + what,
                                                      std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max());
    }
    const json_node type = node.member("type", what);
    const std::string type_name = type.as_string("the type of " + what);
    if (type_name == "router") {
        d.type = device_type::router;
    } else if (type_name == "package_names") {
        d.type = device_type::package_names;
    } else if (type_name == "package_xpts") {
        d.type = device_type::package_xpts;
    } else if (type_name == "other") {
        d.type = device_type::other;
    } else {
        type.fail_expected("the type of " + what + " (router, package_names, package_xpts or other)");
    }

    // The three keys are refused even when their lists are empty, and the device returns with no
    // entries.
    if (d.type == device_type::other) {
        for (const char* key : {"sources", "destinations", "crosspoints"}) {
            if (node.has(key)) node.member(key, what).fail(std::string("a device of type other has no \"") + key + "\"");
        }
        return d;
    }
    d.sources = node.member("sources", what).as_strings("the sources of " + what);
    d.destinations = node.member("destinations", what).as_strings("the destinations of " + what);
    if (d.type == device_type::package_xpts) {
        for (const char* key : {"sources", "destinations"}) {
            const json_node list = node.member(key, what);
            for (const json_node& item : list.items(key)) {
                if (!is_package_entry(item.as_string(key))) {
                    item.fail_expected("a package crosspoint entry \"video,audio\" (each part a number or \"-\")");
                }
            }
        }
    }
    if (d.type != device_type::router) {
        if (node.has("crosspoints")) node.member("crosspoints", what).fail("only a router has \"crosspoints\"");
        return d;
    }
    // Slot 0 stays unused: three destinations give four slots, all starting at 0, and the keys
    // below fill in only the destinations they name.
    d.crosspoints.assign(d.destinations.size() + 1, 0);
    if (node.has("crosspoints")) {
        const json_node crosspoints = node.member("crosspoints", what);
        for (const auto& [key, source] : crosspoints.members("the crosspoints of " + what)) {
            int64_t destination = 0;
            // The length limit keeps the sum from overflowing, and adding stops at the first
            // character that is no digit. Key "12" goes 1, then 1 * 10 + 2 = 12; leading zeros
            // pass, so "07" is destination 7.
            bool digits = !key.empty() && key.size() <= 9;
            for (char c : key) {
                digits = digits && c >= '0' && c <= '9';
                if (digits) destination = destination * 10 + (c - '0');
            }
            if (!digits || destination < 1 || static_cast<std::size_t>(destination) > d.destinations.size()) {
                source.fail("expected a destination number 1 to " + std::to_string(d.destinations.size()) +
                            " as key in the crosspoints of " + what + ", found \"" + escaped(key) + "\"");
            }
            // Unlike route(), this accepts source 0, so a description can state outright that a
            // destination has no source.
            d.crosspoints[static_cast<std::size_t>(destination)] = source.as_int(
                "the source on destination " + key + " of " + what, 0,
                static_cast<int64_t>(d.sources.size()));
        }
    }
    return d;
}

facility read_facility(const json_document& document) {
    const json_node root = root_node(document);
    root.require_object("a facility", {"devices", "description"});
    // Read only to check that it is a string; the text is not kept.
    if (root.has("description")) root.member("description", "a facility").as_string("the description");
    std::vector<device> devices;
    std::set<std::string> names;
    std::set<int32_t> numbers;
    for (const json_node& item : root.member("devices", "a facility").items("the devices")) {
        device d = read_device(item);
        // Uniqueness matters because both find() lookups stop at the first match, which would
        // leave a second device with the same name or number out of reach.
        if (!names.insert(d.name).second) {
            item.fail("device \"" + escaped(d.name) + "\" is listed twice");
        }
        if (!numbers.insert(d.number).second) {
            item.fail("device number " + std::to_string(d.number) + " of \"" + escaped(d.name) +
                      "\" is already taken by another device");
        }
        devices.push_back(std::move(d));
    }
    return facility(std::move(devices));
}

}  // namespace

// Splits at the first comma. "12,-" passes; "12" has no comma, "12," has an empty part, and
// "1,2,3" fails because its second part "2,3" contains a comma.
bool is_package_entry(const std::string& entry) {
    const std::size_t comma = entry.find(',');
    if (comma == std::string::npos) return false;
    return is_entry_part(entry.substr(0, comma)) && is_entry_part(entry.substr(comma + 1));
}

facility load_facility(const std::filesystem::path& path) {
    return read_facility(read_json_file(path));
}

facility parse_facility(const std::string& text, const std::string& file) {
    return read_facility(parse_json_text(text, file));
}

}  // namespace vrix_host
