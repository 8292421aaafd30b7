/*
 * Prints each loaded panel as a title line followed by an aligned table of its controls. The
 * columns are settled per panel before any row is built, because each row must have as many cells
 * as the heading. write_text_table then does the spacing.
 */
#include "model/panel_table.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/message_text.h"
#include "model/text_table.h"

namespace vrix_host {

namespace {

std::string selection_of(const control_state& c) {
    if (c.type() != control_type::list) return "";
    // Covers -1 as well as a row past the end, so the index below is always in range. Row 1 is
    // rows[0]: select=3 shows "3" and the text of rows[2].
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

        std::vector<std::string> heading = {"control", "type", "enabled", "text", "statesheet",
                                            "pixmap", "selected"};
        // A panel with alarm controls shows their state and the last action they were handed.
        const bool alarms = std::any_of(panel.controls.begin(), panel.controls.end(),
                                        [](const control_state& c) { return c.type() == control_type::alarm; });
        // Must use the same flag as the row loop, or the cell counts would differ.
        if (alarms) heading.insert(heading.end(), {"value", "alarm"});
        std::vector<std::vector<std::string>> rows;
        for (const control_state& c : panel.controls) {
            rows.push_back({escaped(c.id(), 40), control_type_name(c.type()), c.enabled ? "yes" : "no",
                            c.text.empty() ? "" : "\"" + escaped(c.text, 40) + "\"", escaped(c.statesheet, 40),
                            escaped(c.pixmap, 40), escaped(selection_of(c), 40)});
            if (!alarms) continue;
            const bool alarm = c.type() == control_type::alarm;
            // In a panel with alarms the other controls get two empty cells, which keeps their
            // rows as long as the heading.
            rows.back().push_back(alarm ? std::to_string(c.value) : "");
            rows.back().push_back(alarm && !c.alarm.empty() ? "\"" + escaped(c.alarm, 20) + "\"" : "");
        }
        write_text_table(out, 2, heading, rows);
    }
}

}  // namespace vrix_host
