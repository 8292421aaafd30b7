/*
 * Compares two states of the routers by device number and destination index, and words the
 * differences as tables. The caller takes crosspoints_of before the run and passes that snapshot
 * with the later facility to write_crosspoint_changes, which looks up names in the later facility
 * only.
 */
#include "model/crosspoint_changes.h"

#include <string>

#include "model/message_text.h"
#include "model/text_table.h"

namespace vrix_host {

std::vector<router_crosspoints> crosspoints_of(const facility& facility) {
    std::vector<router_crosspoints> out;
    for (const device& d : facility.devices()) {
        if (d.type == device_type::router) out.push_back({d.number, d.crosspoints});
    }
    return out;
}

namespace {

// "3 CAM 3", "none"
std::string signal_text(const device& router, int32_t kind, int32_t number) {
    // Number 0 means that nothing is routed, so it is not looked up as an entry.
    if (number == 0) return "none";
    return std::to_string(number) + " " + escaped(router.entry(kind, number).value_or(""), 40);
}

}  // namespace

void write_crosspoint_changes(std::ostream& out, const std::vector<router_crosspoints>& before,
                              const facility& after) {
    bool any = false;
    for (const router_crosspoints& start : before) {
        const device* router = after.find(start.router);
        // A router that is gone from the later facility is left out.
        if (router == nullptr) continue;
        std::vector<std::vector<std::string>> rows;
        // Destinations count from 1, so slot 0 is skipped. If the sizes differ, only the
        // destinations that both states have are compared.
        for (std::size_t d = 1; d < router->crosspoints.size() && d < start.crosspoints.size(); ++d) {
            if (router->crosspoints[d] == start.crosspoints[d]) continue;
            const auto destination = static_cast<int32_t>(d);
            rows.push_back({signal_text(*router, 1, destination), signal_text(*router, 0, start.crosspoints[d]),
                            signal_text(*router, 0, router->crosspoints[d])});
        }
        if (rows.empty()) continue;
        // The heading waits for the first router with a difference; if none has one, the "none"
        // line replaces it.
        if (!any) out << "Crosspoints changed during the run:\n";
        any = true;
        out << "  Router " << router->number << " \"" << escaped(router->name) << "\"\n";
        write_text_table(out, 4, {"destination", "before", "after"}, rows);
    }
    if (!any) out << "Crosspoints changed during the run: none\n";
}

}  // namespace vrix_host
