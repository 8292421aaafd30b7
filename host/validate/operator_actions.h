// What the checks do to a loaded script as an operator, the routers and the clock would: one
// sweep over every control of the shown panels, and a seeded random stream of such actions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "validate/script_session.h"

namespace vrix_host::validate {

// Called after each action; false stops.
using after_action = std::function<bool()>;

// Every action an operator can take, once or a few times, in layout order: picks of some rows
// of each list (the first few and the last, so a selection is left), presses of each button
// and toggle (toggles twice), every entry of each menu, time enough for the script's timers to
// tick, crosspoints made outside on every router and every alarm raised from outside, a few
// host queries, then the lists deselected, the alarms quiet again and the buttons and menus
// used again. Disabled controls are left alone, as an operator must. Returns false when
// `after` stopped it.
bool operator_sweep(script_session& session, const after_action& after = {});

// `events` random actions from `seed`: picks (30 in 100), presses, toggles and menu choices
// (25), deselects (8), outside changes (15: crosspoints, and alarm states 0 to 5), clock
// advances of 1 ms to 2.5 s (17) and host queries (5), each operator action on a control that
// is enabled at the time. The same seed on the same script and files gives
// the same actions. Returns the number of actions taken.
int64_t operator_stream(script_session& session, uint64_t seed, int64_t events, const after_action& after = {});

// The ordinary host queries the checks send: "return.all" and the like.
const std::vector<std::string>& ordinary_queries();

}  // namespace vrix_host::validate
