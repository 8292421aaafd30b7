/*
 * Takes snapshots of the panels, the router crosspoints and the warning count, and works out what
 * differs between two of them. look_of copies the values out of the model, so a look stays as it
 * was while the host runs on, and changes compares an earlier look with a later one. Nothing is
 * kept between calls: the caller holds on to the earlier look.
 */
#include "serve/panel_look.h"

namespace vrix_host::serve {

// Selection and alarm text are not taken from the definition; they keep the struct's defaults, -1
// and empty.
control_look first_look(const control_definition& definition) {
    control_look look;
    look.text = definition.text;
    look.pixmap = definition.pixmap;
    look.statesheet = definition.statesheet;
    look.enabled = definition.enabled;
    look.value = definition.value;
    return look;
}

control_look look_now(const control_state& c) {
    // Filled by position, so this order must follow the members of control_look; text and pixmap
    // swapped would still compile.
    return {c.text, c.pixmap, c.statesheet, c.select, c.enabled, c.alarm, c.value};
}

host_look look_of(const panel_model& panels, const facility& devices, std::size_t warnings) {
    host_look look;
    for (const panel_state& p : panels.panels()) {
        panel_look panel;
        panel.id = p.id;
        panel.shown = p.shown;
        for (const control_state& c : p.controls) {
            // The three lists grow together, so one index means the same control in each.
            panel.controls.push_back(c.id());
            panel.now.push_back(look_now(c));
            panel.first.push_back(first_look(*c.definition));
        }
        look.panels.push_back(std::move(panel));
    }
    for (const device& d : devices.devices()) {
        if (d.type == device_type::router) look.crosspoints[d.number] = d.crosspoints;
    }
    look.warnings = warnings;
    return look;
}

namespace {

std::vector<property> differences(const control_look& a, const control_look& b) {
    std::vector<property> out;
    if (a.text != b.text) out.push_back(property::text);
    if (a.pixmap != b.pixmap) out.push_back(property::pixmap);
    if (a.statesheet != b.statesheet) out.push_back(property::statesheet);
    if (a.select != b.select) out.push_back(property::select);
    if (a.enabled != b.enabled) out.push_back(property::enabled);
    if (a.alarm != b.alarm) out.push_back(property::alarm);
    if (a.value != b.value) out.push_back(property::value);
    return out;
}

const panel_look* find_panel(const host_look& look, const std::string& id) {
    for (const panel_look& p : look.panels) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

}  // namespace

// Walks the later look only: a panel or router that is gone from it is not reported.
look_change changes(const host_look& before, const host_look& after) {
    look_change change;
    for (const panel_look& now : after.panels) {
        const panel_look* was = find_panel(before, now.id);
        // A panel loaded again from another layout is a new panel too.
        const bool fresh = was == nullptr || was->controls != now.controls;
        if (fresh) change.new_panels.push_back(now.id);
        if (fresh ? now.shown : was->shown != now.shown) change.shown_panels.push_back(now.id);
        // Either list lines up with now.controls: first was built beside it, and was->now belongs
        // to an equal list of ids.
        const std::vector<control_look>& then = fresh ? now.first : was->now;
        for (std::size_t i = 0; i < now.controls.size(); ++i) {
            std::vector<property> changed = differences(then[i], now.now[i]);
            if (!changed.empty()) change.controls.push_back({now.id, now.controls[i], std::move(changed), now.now[i]});
        }
    }
    for (const auto& [router, sources] : after.crosspoints) {
        const auto was = before.crosspoints.find(router);
        for (std::size_t d = 1; d < sources.size(); ++d) {
            // A router or destination that the earlier look lacks counts as source 0. With {0, 3,
            // 4} before and {0, 3, 7} after, only destination 2 is reported, from 4 to 7.
            const int32_t old = was != before.crosspoints.end() && d < was->second.size() ? was->second[d] : 0;
            if (old != sources[d]) {
                change.crosspoints.push_back({router, static_cast<int32_t>(d), old, sources[d]});
            }
        }
    }
    change.warnings_changed = before.warnings != after.warnings;
    return change;
}

}  // namespace vrix_host::serve
