// What the operator sees, as values that can be kept and compared: each panel's controls with
// their properties (an alarm's state and action text too), each router's crosspoints, and the
// host's warning count. The page is sent
// what changed between two looks, and the scenario recorder writes it as expectations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/facility.h"
#include "model/layout.h"
#include "model/panel_model.h"

namespace vrix_host::serve {

struct control_look {
    std::string text;
    std::string pixmap;
    std::string statesheet;
    int32_t select = -1;
    bool enabled = true;
    std::string alarm;  // alarms: the last action text handed to the control
    int32_t value = 0;  // alarms: the state

    bool operator==(const control_look&) const = default;
};

// The look a control has before the script changes it: its first values in the layout.
control_look first_look(const control_definition& definition);
// The look a control has now, as the script left it.
control_look look_now(const control_state& control);

struct panel_look {
    std::string id;
    bool shown = false;
    std::vector<std::string> controls;  // ids, in layout order
    std::vector<control_look> now;      // the same order
    std::vector<control_look> first;    // the same order: as the layout gives them
};

struct host_look {
    std::vector<panel_look> panels;
    std::map<int32_t, std::vector<int32_t>> crosspoints;  // router number -> source on each destination (index 0 unused)
    std::size_t warnings = 0;
};

host_look look_of(const panel_model& panels, const facility& devices, std::size_t warnings);

// A control that looks different: its properties that changed, and its look now.
struct control_change {
    std::string panel;
    std::string control;
    std::vector<property> changed;  // in the order text, pixmap, statesheet, select, enabled, alarm, value
    control_look now;
};

struct crosspoint_change {
    int32_t router = 0;
    int32_t destination = 0;
    int32_t before = 0;
    int32_t after = 0;
};

struct look_change {
    std::vector<std::string> new_panels;    // loaded since (or loaded again)
    std::vector<std::string> shown_panels;  // shown or hidden since
    std::vector<control_change> controls;   // of panels in both looks; for a new panel, against its first looks
    std::vector<crosspoint_change> crosspoints;
    bool warnings_changed = false;

    bool empty() const {
        return new_panels.empty() && shown_panels.empty() && controls.empty() && crosspoints.empty() &&
               !warnings_changed;
    }
};

look_change changes(const host_look& before, const host_look& after);

}  // namespace vrix_host::serve
