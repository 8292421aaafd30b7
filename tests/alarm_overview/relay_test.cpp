// The alarm relay as the alarm overview switches it on: "ActionAll" and "AckAll" go to the relay
// and never to the panel's own handler, so they make only the relay's commands; the panel shows
// what they did after its next read-back.
#include <gtest/gtest.h>

#include <optional>

#include "overview_session.h"

namespace overview_test {
namespace {

TEST(Relay, ActionAllAtEachLevelSendsOnlyTheRelaysCommands) {
    // Every alarm reads back 1, 0 and 9 (alm_a, alm_b, alm_c) when the relay acknowledges.
    auto levelSet = [](const std::string& action, const std::string& level) {
        return commands{listAlarms,
                        alarmPut("alm_a", action), valuePut("alm_a", level),
                        alarmPut("alm_b", action), valuePut("alm_b", level),
                        alarmPut("alm_c", action), valuePut("alm_c", level)};
    };
    auto alarmOnly = [](const std::string& action) {
        return commands{listAlarms, alarmPut("alm_a", action), alarmPut("alm_b", action), alarmPut("alm_c", action)};
    };
    auto acknowledged = [](const std::string& action) {
        return commands{listAlarms,
                        alarmPut("alm_a", action), valueGet("alm_a"), valuePut("alm_a", "4"),
                        alarmPut("alm_b", action), valueGet("alm_b"),
                        alarmPut("alm_c", action), valueGet("alm_c"), valuePut("alm_c", "4")};
    };
    const struct {
        const char* command;  // of the ActionAll event
        commands sent;
    } cases[] = {
        {"alarm=ack", acknowledged("ack")}, {"alarm=4", acknowledged("4")},
        {"alarm=0", levelSet("0", "0")},    {"alarm=1", levelSet("1", "1")},
        {"alarm=2", levelSet("2", "2")},    {"alarm=3", levelSet("3", "3")},
        {"alarm=5", levelSet("5", "5")},    {"alarm=6", levelSet("6", "6")},
        {"alarm=7", levelSet("7", "7")},    {"alarm=8", levelSet("8", "8")},
        {"alarm=9", levelSet("9", "9")},    {"alarm=x", levelSet("x", "0")},
        {"alarm=12", alarmOnly("12")},      {"alarm=-1", alarmOnly("-1")},
        {"alarm=", alarmOnly("")},          {"alarm=ACK", alarmOnly("ACK")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        overview_session s;
        s.start();
        s.readsBack("alm_a", "value=1");
        s.readsBack("alm_b", "value=0");
        s.readsBack("alm_c", "value=9");
        EXPECT_EQ(s.event("ActionAll", c.command), c.sent);
        // The relay does not look at the panel id.
        EXPECT_EQ(s.event("ActionAll", c.command, "7"), c.sent);
    }
}

TEST(Relay, AckAllWithEveryCurrentValue) {
    const struct {
        std::optional<std::string> reply;  // what "value" of alm_b reads back; nullopt: no reply
        bool reset;                        // set to 4
        std::size_t debugLines;
    } cases[] = {
        {"value=-2147483648", true, 0}, {"value=-1", true, 0}, {"value=0", false, 0},
        {"value=1", true, 0},           {"value=2", false, 0}, {"value=3", false, 0},
        {"value=4", false, 0},          {"value=5", false, 0}, {"value=6", true, 0},
        {"value=2147483647", true, 0},  {"value=1x", true, 0},
        // Reads that give the empty text, which reads as 0: left alone.
        {"value=", false, 0},           {std::nullopt, false, 0}, {"Value=1", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.value_or("(no reply)"));
        overview_session s;
        s.start();
        s.readsBack("alm_b", c.reply);
        commands sent = {listAlarms, alarmPut("alm_a", "4"), valueGet("alm_a"), alarmPut("alm_b", "4"), valueGet("alm_b")};
        if (c.reset) sent.push_back(valuePut("alm_b", "4"));
        sent.insert(sent.end(), {alarmPut("alm_c", "4"), valueGet("alm_c")});
        // Whatever the command of the AckAll event.
        EXPECT_EQ(s.event("AckAll", "press"), sent);
        EXPECT_EQ(s.event("AckAll", "alarm=7"), sent);
        EXPECT_EQ(s.debugLines.size(), 2 * c.debugLines);
        EXPECT_EQ(s.host.repliesHeld(), 0u);
    }
}

TEST(Relay, ThePanelShowsWhatTheRelayDidAfterItsReadBack) {
    overview_session s;
    s.start();
    s.event("alm_a", "value=1");
    s.readsBack("alm_a", "value=1");
    EXPECT_EQ(s.event("AckAll", "press"),
              (commands{listAlarms, alarmPut("alm_a", "4"), valueGet("alm_a"), valuePut("alm_a", "4"),
                        alarmPut("alm_b", "4"), valueGet("alm_b"), alarmPut("alm_c", "4"), valueGet("alm_c")}));
    // The host now holds 4 for alm_a, as the relay set it.
    s.readsBack("alm_a", "value=4");
    EXPECT_EQ(s.tick(1), (commands{valueGet("alm_a"), pixmapPut("alm_a", "acknowledged"),
                                   lastChange("Door: acknowledged"), valueGet("alm_b"), valueGet("alm_c"),
                                   raisedCount("No alarm raised")}));
}

}  // namespace
}  // namespace overview_test
