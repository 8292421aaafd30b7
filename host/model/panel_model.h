// The panels as the operator sees them: for each loaded panel, its controls and their current
// properties (text, pixmap, statesheet, select, enabled; alarm and value of alarm controls) and
// the rows of its lists.
//
// The script changes properties with commands; the operator changes a list's selection by
// picking. The model itself makes no events: a property set by the script never comes back to
// the script as a control event.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/facility.h"
#include "model/layout.h"

namespace vrix_host {

enum class property { text, pixmap, statesheet, select, enabled, alarm, value };

const char* property_name(property p);
std::optional<property> property_named(std::string_view name);

struct control_state {
    const control_definition* definition = nullptr;
    std::string text;
    std::string pixmap;
    std::string statesheet;
    int32_t select = -1;  // lists: the selected row, 1 to rows.size(); -1 for none
    bool enabled = true;
    std::vector<std::string> rows;
    std::string alarm;  // alarms: the last action text handed to the control
    int32_t value = 0;  // alarms: the state

    const std::string& id() const { return definition->id; }
    control_type type() const { return definition->type; }
    // Whether the control has the property: select only lists, alarm and value only alarms,
    // the others every control.
    bool has(property p) const;
    // The text of a property as "TG" gives it: select and value as decimal numbers, enabled as
    // 1 or 0.
    std::string get(property p) const;
};

struct panel_state {
    std::string id;
    std::filesystem::path file;
    bool shown = false;
    std::shared_ptr<const layout> source;       // keeps `definition` alive
    const panel_definition* definition = nullptr;
    std::vector<control_state> controls;        // in layout order
    // Positions in `controls` + 1 by a hash of the control's id, 0 for none; a power of two
    // long and at most half full. Built by panel_model::load, so that a command finds its
    // control without comparing ids along the list; without it find() goes along the list.
    std::vector<uint32_t> control_index;

    control_state* find(std::string_view control);
    const control_state* find(std::string_view control) const;

    // Sets `p` of `control` to `value`. Returns the empty text when done, otherwise why the
    // value cannot be taken (the model then stays as it was).
    std::string set(control_state& control, property p, std::string_view value) const;
};

class panel_model {
public:
    // Loads panel `id` from the layout file `file` (rows of lists from `facility`), replacing
    // a panel of that id loaded before. A file that cannot be read or used, or that has no
    // panel `id`, throws input_error naming the file.
    void load(std::string_view id, const std::filesystem::path& file, const facility& facility);
    // Loads every panel of the layout file, as `load` does each; returns their ids in file order.
    std::vector<std::string> load_all(const std::filesystem::path& file, const facility& facility);

    panel_state* find(std::string_view panel);
    const panel_state* find(std::string_view panel) const;
    const std::vector<panel_state>& panels() const { return panels_; }

private:
    std::shared_ptr<const layout> layout_for(const std::filesystem::path& file);

    std::map<std::string, std::shared_ptr<const layout>> layouts_;  // by the file's path
    std::vector<panel_state> panels_;
};

}  // namespace vrix_host
