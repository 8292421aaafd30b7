/*
 * Drives a loaded script through its host as an operator and the surrounding facility would,
 * either in a fixed sweep or in a random stream that a seed reproduces. Small helpers wrap one
 * action apiece: they first record a step text in the session and then call the host, so the step
 * is set before the action takes effect. The sweep and the stream choose controls from the
 * session, check their state in the host, and consult the caller's callback after an action to
 * learn whether to go on. The script must be loaded before either is called.
 */
#include "validate/operator_actions.h"

#include <algorithm>
#include <random>
#include <vector>

#include "model/message_text.h"

namespace vrix_host::validate {

namespace {

std::string where(const operable_control& c) { return escaped(c.panel) + "/" + escaped(c.id); }

// Looks the control up in the host's panels at the moment of the call instead of relying on `c`,
// because an earlier action may have changed its state. A panel or control that is not found
// counts as disabled.
bool enabled(const script_session& s, const operable_control& c) {
    const panel_state* panel = s.host().panels().find(c.panel);
    const control_state* control = panel ? panel->find(c.id) : nullptr;
    return control != nullptr && control->enabled;
}

// Rows are numbered from 1, as the callers here pass them.
void pick(script_session& s, const operable_control& c, int32_t row, const std::string& prefix = {}) {
    s.step(prefix + "pick row " + std::to_string(row) + " of " + where(c));
    s.host().pick(c.panel, c.id, row);
}

void deselect(script_session& s, const operable_control& c, const std::string& prefix = {}) {
    s.step(prefix + "deselect " + where(c));
    s.host().clear_selection(c.panel, c.id);
}

void press(script_session& s, const operable_control& c, const std::string& prefix = {}) {
    // Buttons and toggles share the host's press call; only the wording of the step differs.
    s.step(prefix + std::string(c.type == control_type::toggle ? "toggle " : "press ") + where(c));
    s.host().press(c.panel, c.id);
}

void choose(script_session& s, const operable_control& c, const std::string& entry, const std::string& prefix = {}) {
    s.step(prefix + "choose " + in_quotes(entry) + " of " + where(c));
    s.host().choose(c.panel, c.id, entry);
}

// The facility puts an alarm into a state from outside the panel.
void set_alarm(script_session& s, const operable_control& c, int32_t state, const std::string& prefix = {}) {
    s.step(prefix + "outside the panel, alarm " + where(c) + " goes to state " + std::to_string(state));
    s.host().set_value(c.panel, c.id, state);
}

// What an operator does to a button, a toggle or a menu: press, toggle, choose `entry`.
void operate(script_session& s, const operable_control& c, std::size_t entry, const std::string& prefix = {}) {
    if (c.type == control_type::menu) {
        // The remainder keeps any number inside the menu: entry 5 of three entries chooses index
        // 2. An empty menu is left alone, which also avoids a division by zero.
        if (!c.entries.empty()) choose(s, c, c.entries[entry % c.entries.size()], prefix);
    } else {
        press(s, c, prefix);
    }
}

// Lists are left out because they are picked and deselected, and alarms because their state is
// changed from outside.
bool pressable(const operable_control& c) {
    return c.type == control_type::button || c.type == control_type::toggle || c.type == control_type::menu;
}

void advance(script_session& s, int64_t ms, const std::string& prefix = {}) {
    s.step(prefix + "let " + std::to_string(ms) + " ms pass");
    // The waits are seconds long; a script whose timers tick more often than one wait
    // delivers is shown where the clock stopped.
    if (!s.host().advance(ms)) {
        s.step(prefix + "the clock stopped at " + std::to_string(s.host().now()) + " ms: the timers ticked " +
               std::to_string(s.host().max_ticks_per_wait()) + " times, the most one wait delivers");
    }
}

void route(script_session& s, const device& router, int32_t source, int32_t destination, const std::string& prefix = {}) {
    s.step(prefix + "outside the panel, router " + in_quotes(router.name) + " routes source " + std::to_string(source) +
           " to destination " + std::to_string(destination));
    s.host().route(router.number, source, destination);
}

void query(script_session& s, const std::string& text, const std::string& prefix = {}) {
    s.step(prefix + "host query " + in_quotes(text));
    s.host().query(text);
}

std::vector<const device*> routers(const script_session& s) {
    std::vector<const device*> found;
    for (const device& d : s.host().facility().devices()) {
        // Routers without sources or destinations are dropped, so callers may take a remainder by
        // either count and number from 1. The result points into the list that devices() hands
        // out, which must outlive it.
        if (d.type == device_type::router && !d.sources.empty() && !d.destinations.empty()) found.push_back(&d);
    }
    return found;
}

// The longest interval of the script's running timers, 0 for none.
int64_t longest_timer(const script_session& s) {
    int64_t longest = 0;
    for (int32_t id : s.host().timers().running_ids()) longest = std::max<int64_t>(longest, s.host().timers().interval(id));
    return longest;
}

}  // namespace

// The stream picks from this list by index, so changing its order or length changes the actions a
// given seed produces.
const std::vector<std::string>& ordinary_queries() {
    static const std::vector<std::string> queries = {"return.all", "get.value", "state=1"};
    return queries;
}

bool operator_sweep(script_session& s, const after_action& after) {
    // True when the caller wants to stop. An empty callback never stops the sweep. Each call runs
    // the callback once, so it belongs after an action and nowhere else.
    auto done = [&] { return after && !after(); };
    for (const operable_control& c : s.controls()) {
        if (c.type != control_type::list || !enabled(s, c)) continue;
        std::vector<int32_t> rows;
        // Two rows give 1, 2; three give 1, 2, 3; ten give 1, 2, 3, 10. The test for more than
        // three keeps the last row from being picked twice, and an empty list gives no picks.
        for (int32_t row = 1; row <= std::min(c.rows, 3); ++row) rows.push_back(row);
        if (c.rows > 3) rows.push_back(c.rows);
        for (int32_t row : rows) {
            pick(s, c, row);
            if (done()) return false;
        }
    }
    // The first round uses the buttons while the picks above still stand, the second after the
    // lists were deselected and the alarms set back to 0, so both situations are exercised.
    for (int round = 0; round < 2; ++round) {
        for (const operable_control& c : s.controls()) {
            if (!pressable(c) || !enabled(s, c)) continue;
            // A toggle twice; a menu's every entry.
            const std::size_t times = c.type == control_type::toggle ? 2 : c.type == control_type::menu ? c.entries.size() : 1;
            // For a menu k is the entry to choose; buttons and toggles ignore it.
            for (std::size_t k = 0; k < times; ++k) {
                operate(s, c, k);
                if (done()) return false;
            }
        }
        const int64_t longest = longest_timer(s);
        // Three times the longest interval lets the slowest running timer tick more than once,
        // within a limit of ten seconds: 500 ms gives 1500, 4000 ms gives 10000, and no timer
        // gives 1000.
        advance(s, longest > 0 ? std::min<int64_t>(3 * longest, 10000) : 1000);
        if (done()) return false;
        // The second round ends here; the outside changes, queries and deselects below happen
        // once.
        if (round == 1) break;
        for (const device* router : routers(s)) {
            const auto destinations = static_cast<int32_t>(std::min<std::size_t>(router->destinations.size(), 3));
            for (int32_t d = 1; d <= destinations; ++d) {
                // Sources rotate with the destination and stay within 1 to the source count: with
                // two sources, destinations 1, 2, 3 get sources 2, 1, 2.
                route(s, *router, 1 + (d % static_cast<int32_t>(router->sources.size())), d);
                if (done()) return false;
            }
        }
        // Each alarm raised, then back to quiet in the second round.
        for (const operable_control& c : s.controls()) {
            if (c.type != control_type::alarm) continue;
            set_alarm(s, c, 1);
            if (done()) return false;
        }
        for (const std::string& text : ordinary_queries()) {
            query(s, text);
            if (done()) return false;
        }
        for (const operable_control& c : s.controls()) {
            if (c.type != control_type::list || !enabled(s, c)) continue;
            deselect(s, c);
            if (done()) return false;
        }
        for (const operable_control& c : s.controls()) {
            if (c.type != control_type::alarm) continue;
            set_alarm(s, c, 0);
            if (done()) return false;
        }
    }
    return true;
}

int64_t operator_stream(script_session& s, uint64_t seed, int64_t events, const after_action& after) {
    // The engine's sequence is fixed by the standard; numbers are taken from it with % alone,
    // so the same seed gives the same actions with every standard library.
    std::mt19937_64 random(seed);
    // Zero choices give 0 without dividing by zero and without drawing a number from the engine.
    auto below = [&](uint64_t n) { return n == 0 ? 0 : random() % n; };
    static constexpr int64_t waits[] = {1, 10, 50, 100, 250, 500, 1000, 2500};
    const std::vector<const device*> all_routers = routers(s);

    // The loop header does not advance `made`; only a completed action does, further down, so an
    // attempt given up with `continue` is not counted and a new roll follows.
    for (int64_t made = 0; made < events;) {
        // Collected afresh for each event, since the previous action may have enabled, disabled or
        // changed controls.
        std::vector<operable_control> lists, buttons, alarms;
        for (const operable_control& c : s.controls()) {
            // The facility changes an alarm's state whether the operator could use it or not.
            if (c.type == control_type::alarm) alarms.push_back(c);
            if (!enabled(s, c)) continue;
            if (c.type == control_type::list) lists.push_back(c);
            if (pressable(c)) buttons.push_back(c);
        }
        // The roll selects a band: 0-29 pick, 30-54 operate, 55-62 deselect, 63-77 outside change,
        // 78-94 clock, 95-99 query. The lower bounds in the tests matter: without them a roll of
        // 10 with no enabled list would slip into the button branch, where now it advances the
        // clock.
        const uint64_t roll = below(100);
        const std::string prefix = "event " + std::to_string(made + 1) + ": ";
        if (roll < 30 && !lists.empty()) {
            const operable_control& c = lists[below(lists.size())];
            if (c.rows == 0) continue;
            pick(s, c, static_cast<int32_t>(1 + below(static_cast<uint64_t>(c.rows))), prefix);
        } else if (roll < 55 && roll >= 30 && !buttons.empty()) {
            const operable_control& c = buttons[below(buttons.size())];
            operate(s, c, c.type == control_type::menu ? below(c.entries.size()) : 0, prefix);
        } else if (roll < 63 && roll >= 55 && !lists.empty()) {
            deselect(s, lists[below(lists.size())], prefix);
        } else if (roll < 78 && roll >= 63 && !(all_routers.empty() && alarms.empty())) {
            // An outside change: a crosspoint on a router, or an alarm's new state (the stages
            // 0 to 5 of a facility).
            const uint64_t which = below(all_routers.size() + alarms.size());
            // One number indexes routers and alarms laid end to end: with two routers and three
            // alarms, 0 and 1 are routers and 2 to 4 are alarms 0 to 2.
            if (which < all_routers.size()) {
                const device& router = *all_routers[which];
                // The source is drawn in its own statement because C++ does not fix the order in
                // which arguments are evaluated; two draws inside one call could swap between
                // compilers and break the repeatability of a seed.
                const auto source = static_cast<int32_t>(1 + below(router.sources.size()));
                route(s, router, source, static_cast<int32_t>(1 + below(router.destinations.size())), prefix);
            } else {
                set_alarm(s, alarms[which - all_routers.size()], static_cast<int32_t>(below(6)), prefix);
            }
        } else if (roll >= 95) {
            const std::vector<std::string>& queries = ordinary_queries();
            query(s, queries[below(queries.size())], prefix);
        } else {
            advance(s, waits[below(std::size(waits))], prefix);
        }
        ++made;
        // The action just taken is included in the count, so a stop on the last event returns the
        // same number as a full run.
        if (after && !after()) return made;
        if (!s.host().loaded()) return made;
    }
    return events;
}

}  // namespace vrix_host::validate
