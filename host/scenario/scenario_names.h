// What the names in a scenario stand for: controls on panels, rows of lists, routers and their
// sources and destinations, by number or by name. The runner resolves them against the host
// as it plays; `vrix_host check` against the layout and facility files without a script. Both
// say the same when a name does not resolve.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "model/facility.h"
#include "model/layout.h"
#include "model/panel_model.h"
#include "scenario/scenario.h"

namespace vrix_host::scenario {

// A name that stands for nothing; the message says which and where it was looked for.
class name_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Resolves names against `panels` and `devices`, which must outlive it and may change between
// calls (the runner's host changes them as it plays). Every operation throws name_error.
class scenario_names {
public:
    // `panel_absent` completes "panel 'ID' ..." when there is no such panel: "is not loaded"
    // for a running script.
    scenario_names(const panel_model& panels, const facility& devices, std::string panel_absent = "is not loaded")
        : panels_(panels), devices_(devices), panel_absent_(std::move(panel_absent)) {}

    const panel_state& panel(const std::string& id) const;
    const control_state& control(const control_ref& ref) const;
    // A control that "press" (a button) or "toggle" (a toggle) works on.
    const control_state& pressable(const control_ref& ref, bool toggle) const;
    // A list control.
    const control_state& list(const control_ref& ref) const;
    // A menu control that offers `entry`, for "choose".
    const control_state& menu_entry(const control_ref& ref, const std::string& entry) const;
    // An alarm control, whose state the facility sets ("set").
    const control_state& alarm(const control_ref& ref) const;
    // A control that has property `which` (an expectation of it): "value" and "alarm" only
    // alarm controls have.
    const control_state& with_property(const control_ref& ref, property which) const;
    // The row of `list` (1 to its number of rows), by number or by its text.
    int32_t row(const control_state& list, const named_ref& ref) const;
    const device& router(const named_ref& ref) const;
    // A source (kind 0) or destination (kind 1) of `router`, 1 to their number, by number or
    // by name.
    int32_t signal(const device& router, int32_t kind, const named_ref& ref) const;

private:
    const panel_model& panels_;
    const facility& devices_;
    std::string panel_absent_;
};

}  // namespace vrix_host::scenario
