// Fuzz target: the facility file reader (JSON with comments). Any text gives a facility or one
// input_error naming a line of the text, never a crash, a hang or deep recursion. A facility
// read has unique device names and numbers, routers with a crosspoint slot per destination and
// sources in range, and package entries of the documented form.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_check.h"
#include "model/facility.h"
#include "model/input_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vrix_host;
    using vrix_fuzz::check;
    const std::string text = vrix_fuzz::text_of(data, size);
    facility read;
    try {
        read = parse_facility(text, "f.json");
    } catch (const input_error& error) {
        std::size_t lines = 1;
        for (char c : text) lines += c == '\n';
        check(error.line() >= 0 && static_cast<std::size_t>(error.line()) <= lines, "an error names a line of the text");
        check(error.file() == "f.json", "an error names the file");
        return 0;
    }
    std::set<std::string> names;
    std::set<int32_t> numbers;
    for (const device& d : read.devices()) {
        check(names.insert(d.name).second && numbers.insert(d.number).second, "names and numbers are unique");
        check(d.number >= 1 && !d.name.empty(), "a device has a number from 1 and a name");
        check(read.find(d.name) == &d && read.find(d.number) == &d, "a device is found by name and number");
        if (d.type == device_type::router) {
            check(d.crosspoints.size() == d.destinations.size() + 1, "a crosspoint slot per destination");
            for (int32_t source : d.crosspoints) {
                check(source >= 0 && static_cast<std::size_t>(source) <= d.sources.size(), "crosspoints name sources");
            }
        } else {
            check(d.crosspoints.empty(), "only routers have crosspoints");
        }
        if (d.type == device_type::package_xpts) {
            for (const std::string& e : d.sources) check(is_package_entry(e), "package entries are video,audio");
            for (const std::string& e : d.destinations) check(is_package_entry(e), "package entries are video,audio");
        }
    }
    return 0;
}
