// libFuzzer target: any text fed to the host as a command. The host must not crash, and a text
// the parser refuses must get no reply and exactly one warning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/command_handler.h"

namespace {

vrix_host::facility make_facility() {
    vrix_host::device router;
    router.name = "R";
    router.number = 1;
    router.type = vrix_host::device_type::router;
    router.sources = {"a", "b", "c"};
    router.destinations = {"x", "y"};
    router.crosspoints = {0, 1, 0};
    vrix_host::device packages;
    packages.name = "P";
    packages.number = 2;
    packages.type = vrix_host::device_type::package_xpts;
    packages.sources = {"1,2", "-,3"};
    packages.destinations = {"1,-"};
    return vrix_host::facility({router, packages});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vrix_host::facility devices = make_facility();
    static vrix_host::panel_model panels;
    static vrix_host::timer_service timers;
    static vrix_host::command_handler handler(devices, panels, timers);

    // A command text ends at its NUL, as the script's C text does.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();
    // Layout files are not the fuzzer's business: a "PI" or "PS" would read the disk.
    if (text.rfind("PI", 0) == 0 || text.rfind("PS", 0) == 0) return 0;

    const bool parses = vrix_host::parse_command(text).command.has_value();
    const vrix_host::command_outcome outcome = handler.handle(text);
    if (!parses && (outcome.reply.has_value() || outcome.warnings.size() != 1)) std::abort();
    return 0;
}
