// What the alarm overview shows: states the facility reports as control events, shown at once,
// and states read back once a second, which is how the panel learns what the relay did.
#include <gtest/gtest.h>

#include <functional>

#include "overview_session.h"

namespace overview_test {
namespace {

TEST(StateEvents, EachChangeShowsTheImageTheChangeAndTheCount) {
    const struct {
        const char* control;
        const char* command;
        const char* panel;
        commands sent;
    } steps[] = {
        {"alm_a", "value=1", "1", {pixmapPut("alm_a", "raised"), lastChange("Door: raised"), raisedCount("1 alarm raised")}},
        // The same state again is no change.
        {"alm_a", "value=1", "1", {}},
        // An alarm without a text is named by its id.
        {"alm_b", "value=1", "1",
         {pixmapPut("alm_b", "raised"), lastChange("alm_b: raised"), raisedCount("2 alarms raised")}},
        {"alm_a", "value=2", "1", {pixmapPut("alm_a", "inhand"), lastChange("Door: in hand"), raisedCount("1 alarm raised")}},
        {"alm_b", "value=4", "1",
         {pixmapPut("alm_b", "acknowledged"), lastChange("alm_b: acknowledged"), raisedCount("No alarm raised")}},
        // A change that leaves the count as it is writes no count.
        {"alm_c", "value=3", "1", {pixmapPut("alm_c", "inhibited"), lastChange("Smoke: inhibited")}},
        {"alm_c", "value=5", "1", {pixmapPut("alm_c", "cleared"), lastChange("Smoke: cleared")}},
        {"alm_c", "value=-3", "1", {pixmapPut("alm_c", "unknown"), lastChange("Smoke: state -3")}},
        {"alm_c", "value=6", "1", {pixmapPut("alm_c", "unknown"), lastChange("Smoke: state 6")}},
        // A value that is no number reads as 0, as the string library's toInt has it.
        {"alm_c", "value=high", "1", {pixmapPut("alm_c", "quiet"), lastChange("Smoke: quiet")}},
        // Events that are no state change of one of the panel's alarms.
        {"alm_x", "value=1", "1", {}},
        {"RaisedCount", "value=1", "1", {}},
        {"alm_a", "press", "1", {}},
        {"alm_a", "alarm=ack", "1", {}},
        {"alm_a", "value", "1", {}},
        {"alm_a", "value=", "1", {}},
        {"alm_a", "value=1", "2", {}},
        {"alm_a", "value=1", "", {}},
        {"ActionAll", "index=2", "1", {}},
    };
    overview_session s;
    s.start();
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.panel) + "/" + step.control + " " + step.command);
        EXPECT_EQ(s.event(step.control, step.command, step.panel), step.sent);
    }
    EXPECT_EQ(s.host.problems(true), commands{});
}

TEST(ReadBack, EveryTickReadsEachStateAndShowsWhatChanged) {
    const struct {
        const char* name;
        std::function<void(overview_session&)> host;
        commands sent;
        std::size_t debugLines;
    } cases[] = {
        {"nothing changed", [](overview_session&) {}, {valueGet("alm_a"), valueGet("alm_b"), valueGet("alm_c")}, 0},
        {"two alarms raised",
         [](overview_session& s) {
             s.readsBack("alm_a", "value=1");
             s.readsBack("alm_c", "value=1");
         },
         {valueGet("alm_a"), pixmapPut("alm_a", "raised"), lastChange("Door: raised"), valueGet("alm_b"),
          valueGet("alm_c"), pixmapPut("alm_c", "raised"), lastChange("Smoke: raised"), raisedCount("2 alarms raised")},
         0},
        // A read that gives nothing says nothing about the alarm: its state stays as known.
        {"no reply", [](overview_session& s) { s.readsBack("alm_b", std::nullopt); },
         {valueGet("alm_a"), valueGet("alm_b"), valueGet("alm_c")}, 0},
        {"a reply for another property", [](overview_session& s) { s.readsBack("alm_b", "Value=1"); },
         {valueGet("alm_a"), valueGet("alm_b"), valueGet("alm_c")}, 1},
        {"an empty value", [](overview_session& s) { s.readsBack("alm_b", "value="); },
         {valueGet("alm_a"), valueGet("alm_b"), valueGet("alm_c")}, 0},
        {"a state beyond the stages", [](overview_session& s) { s.readsBack("alm_b", "value=12"); },
         {valueGet("alm_a"), valueGet("alm_b"), pixmapPut("alm_b", "unknown"), lastChange("alm_b: state 12"),
          valueGet("alm_c")},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        overview_session s;
        s.start();
        c.host(s);
        EXPECT_EQ(s.tick(1), c.sent);
        EXPECT_EQ(s.debugLines.size(), c.debugLines);
        EXPECT_EQ(s.host.repliesHeld(), 0u);
        EXPECT_EQ(s.host.nullReleases(), 0u);
    }
}

TEST(ReadBack, AStateKeptThroughAnUnreadableTickIsStillKnown) {
    overview_session s;
    s.start();
    s.event("alm_a", "value=1");
    s.readsBack("alm_a", std::nullopt);
    EXPECT_EQ(s.tick(1), (commands{valueGet("alm_a"), valueGet("alm_b"), valueGet("alm_c")}));
    s.readsBack("alm_a", "value=1");
    EXPECT_EQ(s.tick(1), (commands{valueGet("alm_a"), valueGet("alm_b"), valueGet("alm_c")}));
    EXPECT_EQ(s.query("alarms"), "alm_a=1,alm_b=0,alm_c=0");
}

TEST(ReadBack, ATimerThePanelDidNotStartIsStopped) {
    overview_session s;
    s.start();
    EXPECT_EQ(s.tick(7), commands{"ET 7"});
    EXPECT_EQ(s.tick(0), commands{"ET 0"});
}

}  // namespace
}  // namespace overview_test
