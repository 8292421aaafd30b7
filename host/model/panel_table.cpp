#include "model/panel_table.h"

#include <string>
#include <vector>

#include "model/message_text.h"
#include "model/text_table.h"

namespace vrix_host {

namespace {

std::string selection_of(const control_state& c) {
    if (c.type() != control_type::list) return "";
    if (c.select < 1 || static_cast<std::size_t>(c.select) > c.rows.size()) {
        return "none (" + std::to_string(c.rows.size()) + " rows)";
    }
    return std::to_string(c.select) + " " + c.rows[static_cast<std::size_t>(c.select) - 1];
}

}  // namespace

void write_panel_table(std::ostream& out, const panel_model& panels) {
    if (panels.panels().empty()) {
        out << "No panel is loaded.\n";
        return;
    }
    for (const panel_state& panel : panels.panels()) {
        out << "Panel " << escaped(panel.id);
        if (!panel.definition->title.empty()) out << " \"" << escaped(panel.definition->title) << "\"";
        out << " from " << panel.file.filename().string() << (panel.shown ? ", shown" : ", not shown") << "\n";

        const std::vector<std::string> heading = {"control", "type", "enabled", "text", "statesheet",
                                                  "pixmap", "selected"};
        std::vector<std::vector<std::string>> rows;
        for (const control_state& c : panel.controls) {
            rows.push_back({escaped(c.id(), 40), control_type_name(c.type()), c.enabled ? "yes" : "no",
                            c.text.empty() ? "" : "\"" + escaped(c.text, 40) + "\"", escaped(c.statesheet, 40),
                            escaped(c.pixmap, 40), escaped(selection_of(c), 40)});
        }
        write_text_table(out, 2, heading, rows);
    }
}

}  // namespace vrix_host
