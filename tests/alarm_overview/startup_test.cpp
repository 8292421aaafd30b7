// Start-up, host queries and shut-down of the alarm overview: what it reads, what it shows
// first, and what it does with replies that are missing or odd.
#include <gtest/gtest.h>

#include <functional>

#include "overview_session.h"

namespace overview_test {
namespace {

// The states 1, 3 and 9 give three different images, and only the 1 counts as raised, hence "1
// alarm raised". The first showing writes no 'LastChange' text, and no image is sent before the
// last alarm has been read.
TEST(StartUp, ReadsEveryAlarmBackAndShowsItsStateAndTheCount) {
    overview_session s;
    s.readsBack("alm_a", "value=1");
    s.readsBack("alm_b", "value=3");
    s.readsBack("alm_c", "value=9");
    EXPECT_EQ(s.start(), (commands{"PI '1' '/panels/alarm_overview.vrix_ui'",
                                   "PS '1' '/panels/alarm_overview.vrix_ui'",
                                   listAlarms,
                                   textGet("alm_a"),
                                   valueGet("alm_a"),
                                   textGet("alm_b"),
                                   valueGet("alm_b"),
                                   textGet("alm_c"),
                                   valueGet("alm_c"),
                                   pixmapPut("alm_a", "raised"),
                                   pixmapPut("alm_b", "inhibited"),
                                   pixmapPut("alm_c", "unknown"),
                                   raisedCount("1 alarm raised"),
                                   "ET 1 1000"}));
    // Each reply the host gave must have come back by the end of start-up, and no null pointer may
    // have been handed back in place of one.
    EXPECT_EQ(s.host.repliesHeld(), 0u);
    EXPECT_EQ(s.host.nullReleases(), 0u);
    EXPECT_TRUE(s.debugLines.empty());
}

// Each case changes the default answers of a fresh session before start(), since the list and the
// states are read while the panel is created. With no list or an empty one there is nothing to
// read or draw, yet the count is still written and the timer still started.
TEST(StartUp, MissingAndOddRepliesLeaveAlarmsOutOrQuiet) {
    const struct {
        const char* name;
        std::function<void(overview_session&)> host;
        commands sent;
        std::size_t debugLines;
    } cases[] = {
        {"no alarm list", [](overview_session& s) { s.host.silence(listAlarms); },
         {"PI '1' '/panels/alarm_overview.vrix_ui'", "PS '1' '/panels/alarm_overview.vrix_ui'", listAlarms,
          raisedCount("No alarm raised"), "ET 1 1000"},
         0},
        {"an empty alarm list", [](overview_session& s) { s.host.answer(listAlarms, ""); },
         {"PI '1' '/panels/alarm_overview.vrix_ui'", "PS '1' '/panels/alarm_overview.vrix_ui'", listAlarms,
          raisedCount("No alarm raised"), "ET 1 1000"},
         0},
        {"an empty item in the list names no control",
         [](overview_session& s) { s.host.answer(listAlarms, "alm_a,,alm_c"); },
         {"PI '1' '/panels/alarm_overview.vrix_ui'", "PS '1' '/panels/alarm_overview.vrix_ui'", listAlarms,
          textGet("alm_a"), valueGet("alm_a"), textGet("alm_c"), valueGet("alm_c"), pixmapPut("alm_a", "quiet"),
          pixmapPut("alm_c", "quiet"), raisedCount("No alarm raised"), "ET 1 1000"},
         0},
        {"unreadable states read as quiet",
         [](overview_session& s) {
             // All three reads end as the empty text in textGet: no reply, a name that differs in
             // letter case, and nothing after the equals sign. Only the wrong name writes a debug
             // line, so the case expects 1.
             s.readsBack("alm_a", std::nullopt);
             s.readsBack("alm_b", "Value=1");  // a reply for another property
             s.readsBack("alm_c", "value=");
         },
         quietStartup(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        overview_session s;
        c.host(s);
        EXPECT_EQ(s.start(), c.sent);
        EXPECT_EQ(s.debugLines.size(), c.debugLines);
    }
}

// A null or empty path leaves the bare file name. Any other path is followed by a slash even when
// it already ends in one, so "/opt/panels/" gives a double slash.
TEST(StartUp, TheLayoutPathIsTheHostsPathAndTheFileName) {
    const struct {
        const char* path;
        const char* layout;
    } cases[] = {
        {nullptr, "'alarm_overview.vrix_ui'"},
        {"", "'alarm_overview.vrix_ui'"},
        {"/opt/panels/", "'/opt/panels//alarm_overview.vrix_ui'"},
    };
    for (const auto& c : cases) {
        overview_session s;
        const commands sent = s.start(&s.host, c.path);
        // Ends the test here if fewer than two commands came, because the next lines index the
        // list.
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0], std::string("PI '1' ") + c.layout);
        EXPECT_EQ(sent[1], std::string("PS '1' ") + c.layout);
    }
}

// With a null host send() returns null, so the id list is empty and the panel knows no alarm; that
// is also why the query gives null. The session's own recording host is never passed to the panel,
// so its record must still be empty at the end.
TEST(StartUp, WithoutAHostThePanelSendsNothingAndStillWorks) {
    overview_session s;
    EXPECT_EQ(s.start(nullptr, "/panels"), commands{});
    EXPECT_EQ(s.event("alm_a", "value=1"), commands{});
    EXPECT_EQ(s.event("AckAll", "press"), commands{});
    EXPECT_EQ(s.tick(1), commands{});
    EXPECT_EQ(s.query("alarms"), std::nullopt);
    EXPECT_EQ(s.close(), commands{});
    EXPECT_EQ(s.host.commands(), commands{});
}

// The answer comes from the states the panel holds, not from a new read: alm_a is 1 through the
// event although the host would still read back 0, and alm_c keeps the -4 read at start-up.
TEST(HostQuery, AlarmsAreAnsweredWithEveryStateAndOtherQueriesWithNothing) {
    overview_session s;
    s.readsBack("alm_c", "value=-4");
    s.start();
    s.event("alm_a", "value=1");
    EXPECT_EQ(s.query("alarms"), "alm_a=1,alm_b=0,alm_c=-4");
    EXPECT_EQ(s.query("alarms.all=1"), "alm_a=1,alm_b=0,alm_c=-4");  // the command is "alarms"
    EXPECT_EQ(s.query("return.all"), std::nullopt);
    EXPECT_EQ(s.query(""), std::nullopt);
    EXPECT_EQ(s.query(nullptr), std::nullopt);
}

// The list has to be silenced before start(), which is when the panel asks for it. The panel's
// empty answer reaches the host as null, because the callback makes no buffer for a text of length
// 0.
TEST(HostQuery, WithoutAlarmsTheAnswerIsNull) {
    overview_session s;
    s.host.silence(listAlarms);
    s.start();
    EXPECT_EQ(s.query("alarms"), std::nullopt);
}

// "ET 1" without an interval stops the timer that "ET 1 1000" started. It comes from the panel's
// own destructor, which runs before the base class destructor sends "AS".
TEST(ShutDown, StopsTheReadBackTimerThenTheBaseSendsAs) {
    overview_session s;
    s.start();
    EXPECT_EQ(s.close(), (commands{"ET 1", "AS"}));
}

}  // namespace
}  // namespace overview_test
