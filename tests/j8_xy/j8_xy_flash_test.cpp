// Arming and flashing of the Take button.
#include "j8_xy_session.h"

namespace j8_test {
namespace {

// Ticks `from` to `to` of a flash that began at 10: odd counts show low, even ones high, and
// the tick that reaches 0 stops the timer and disables the button.
std::vector<step> ticks(int from, int to) {
    std::vector<step> steps;
    for (int tick = from; tick <= to; ++tick) {
        const int count = 10 - tick;
        if (count == 0) {
            steps.push_back({"tick 1", {high, "ET 1", "CD '1' 'Take'"}});
        } else {
            steps.push_back({"tick 1", {count % 2 != 0 ? low : high}});
        }
    }
    return steps;
}

std::vector<step> then(std::vector<step> first, const std::vector<step>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

const std::vector<step>& armed() {
    static const std::vector<step> steps = {
        {"Sources index=1", chooseSource1},
        {"Destinations index=1", seq({chooseDest1, arm})},
    };
    return steps;
}

std::vector<scenario> flashScenarios() {
    return {
        // The full flash, written out tick by tick.
        {"ten_ticks_then_lapse",
         then(armed(), {{"tick 1", {low}},
                        {"tick 1", {high}},
                        {"tick 1", {low}},
                        {"tick 1", {high}},
                        {"tick 1", {low}},
                        {"tick 1", {high}},
                        {"tick 1", {low}},
                        {"tick 1", {high}},
                        {"tick 1", {low}},
                        {"tick 1", {high, "ET 1", "CD '1' 'Take'"}},
                        // Late ticks still count: -1 is odd, -2 even; no further stop.
                        {"tick 1", {low}},
                        {"tick 1", {high}}})},
        {"destination_first_then_source",
         {{"Destinations index=1", chooseDest1},
          {"Sources index=1", seq({chooseSource1, arm})},
          {"tick 1", {low}}}},
        {"tick_before_any_arming_counts_below_zero", {{"tick 1", {low}}, {"tick 1", {high}}}},
        {"new_destination_mid_flash_restarts_the_count",
         then(then(armed(), ticks(1, 4)),
              then({{"Destinations index=2", seq({chooseDest2, rearm})}}, ticks(1, 10)))},
        {"same_source_again_mid_flash_restarts",
         then(then(armed(), ticks(1, 2)),
              then({{"Sources index=1", seq({chooseSource1, rearm})}}, ticks(1, 10)))},
        // After the lapse no timer runs, but the stop is sent all the same.
        {"new_source_after_lapse_flashes_again",
         then(then(armed(), ticks(1, 10)),
              then({{"Sources index=1", seq({chooseSource1, rearm})}}, ticks(1, 10)))},
        {"deselect_source_while_flashing",
         then(armed(), {{"tick 1", {low}},
                        {"Sources index=-1", {"ET 1", high, "CD '1' 'Take'"}},
                        {"Destinations index=-1", emptyAll},
                        {"Sources index=-1", {}}})},
        {"deselect_destination_while_flashing",
         then(armed(), {{"Destinations index=-1", seq({emptyAll, {"ET 1", high, "CD '1' 'Take'"}})},
                        {"Sources index=-1", {}}})},
        {"deselect_after_lapse",
         then(then(armed(), ticks(1, 10)),
              {{"Destinations index=-1", seq({emptyAll, {high, "CD '1' 'Take'"}})}})},
        {"deselect_before_arming_sends_nothing",
         {{"Sources index=-1", {}},
          {"Sources index=1", chooseSource1},
          {"Sources index=-1", {}}}},
        {"rearm_after_deselection_starts_fresh",
         then(armed(), {{"Sources index=-1", {"ET 1", high, "CD '1' 'Take'"}},
                        {"Sources index=1", seq({chooseSource1, arm})},
                        {"tick 1", {low}}})},
        // Another timer is stopped and leaves the flash count alone.
        {"other_timer_is_stopped",
         then(armed(), {{"tick 1", {low}},
                        {"tick 2", {"ET 2"}},
                        {"tick 0", {"ET 0"}},
                        {"tick -1", {"ET -1"}},
                        {"tick 1000", {"ET 1000"}},
                        {"tick 1", {high}}})},
    };
}

class J8Flash : public testing::TestWithParam<scenario> {};

TEST_P(J8Flash, SendsExactCommands) {
    panel_session session;
    session.run(GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Flash, J8Flash, testing::ValuesIn(flashScenarios()), scenario_name());

}  // namespace
}  // namespace j8_test
