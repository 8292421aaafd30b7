// Fuzz target: command texts as a script sends them, through the host's command parser and
// handler, on the J8 panel's layout and the default facility. The input is one command a line.
// The host must not crash or throw; a text the parser refuses gets no reply and exactly one
// warning that names it; only "PI" and "PS" give replies the host keeps; and the model stays
// consistent: every list selection is a row or none, every report names a router destination.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "model/command_handler.h"
#include "model/message_text.h"

namespace {

using namespace vrix_host;
using vrix_fuzz::check;

struct prototype {
    facility devices = load_facility(J8_FACILITY);
    panel_model panels;
    prototype() { panels.load("1", J8_LAYOUT, devices); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const prototype start;
    facility devices = start.devices;
    panel_model panels = start.panels;
    timer_service timers;
    command_handler handler(devices, panels, timers);

    std::istringstream lines(vrix_fuzz::text_of(data, size));
    std::string line;
    while (std::getline(lines, line)) {
        // A command text ends at its NUL, as the script's C text does.
        const std::string text = line.c_str();
        // Layout files are not this target's business: "PI" and "PS" would read the disk.
        if (text.rfind("PI", 0) == 0 || text.rfind("PS", 0) == 0) continue;

        const bool parses = parse_command(text).command.has_value();
        const command_outcome outcome = handler.handle(text);
        if (!parses) {
            check(!outcome.reply.has_value(), "a refused text gets no reply");
            check(outcome.warnings.size() == 1, "a refused text gets one warning");
            check(outcome.warnings[0].rfind(in_quotes(text), 0) == 0, "the warning names the text");
        }
        check(outcome.reply.has_value() == (outcome.kind != reply_kind::none), "a reply has a kind");
        check(outcome.kind != reply_kind::kept, "only PI and PS give kept replies");
        check(!outcome.input_failure.has_value(), "no layout file is read");
        for (const router_report& report : outcome.reports) {
            const device* router = devices.find(report.device);
            check(router != nullptr && router->type == device_type::router, "a report names a router");
            check(report.index >= 1 && static_cast<std::size_t>(report.index) <= router->destinations.size(),
                  "a report names a destination of it");
            check(report.value == devices.crosspoint(report.device, report.index), "a report tells the crosspoint");
        }
        for (const panel_state& panel : panels.panels()) {
            for (const control_state& c : panel.controls) {
                check(c.select == -1 || (c.select >= 1 && static_cast<std::size_t>(c.select) <= c.rows.size()),
                      "a selection is a row or none");
                check(c.pixmap.empty() || panel.definition->has_image(c.pixmap), "a pixmap is an image of the panel");
                check(c.statesheet.empty() || panel.definition->statesheets.count(c.statesheet) == 1,
                      "a statesheet is one of the panel's");
            }
        }
    }
    return 0;
}
