// The alarm relay through the recording host: which events it takes, what each action text
// sends to the alarm controls, and the acknowledgement rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recording_host.h"
#include "relay_test_support.h"

namespace vrix_test {
namespace {

using commands = std::vector<std::string>;

// Feeds control events and direct alarmAction calls to a panel with the relay on, then compares
// the exact list of command texts the recording host received. A run asks for the id list, then
// puts the action text into "alarm" for each id and, depending on that text, sets "value", reads
// it back for an acknowledgement, or sends nothing more. Host answers are scripted before the
// event, and takeCommands hands over what was sent since the last take, so leftovers must be taken
// first. The last two tests cover a panel with the relay off and one with no host.
std::string alarmPut(const std::string& id, const std::string& action) {
    return "TP 'alarm=" + action + "' '1' '" + id + "'";
}
std::string valuePut(const std::string& id, const std::string& value) {
    return "TP 'value=" + value + "' '1' '" + id + "'";
}
std::string valueGet(const std::string& id) { return "TG '1' '" + id + "' 'value'"; }

// Where a run is expected, its commands start with this text: panel "1" and prefix "alm_",
// whatever panel the event came from. The scripted answer to it decides which controls the run
// touches.
const char listAlarms[] = "XI '1' 'alm_'";

class AlarmRelay : public ::testing::Test {
protected:
    // Runs while the panel is still alive, so the "AS" it sends at its end is not yet on record.
    // The checks apply to every test of the fixture, which therefore need not repeat them.
    void TearDown() override {
        EXPECT_EQ(host.problems(true), std::vector<std::string>{});
        EXPECT_EQ(host.nullReleases(), 0u);
    }

    // The host lists `ids` as the alarm controls of panel "1".
    void alarmControls(const std::string& ids) { host.answer(listAlarms, ids); }
    // Control `id` reads back `reply` for "value" (no reply at all for nullopt).
    void readsBack(const std::string& id, const std::optional<std::string>& reply) {
        // A missing reply and an empty one are different cases: "" is a reply that has to be
        // handed back, nullopt leaves nothing to hand back.
        if (reply) {
            host.answer(valueGet(id), *reply);
        } else {
            host.silence(valueGet(id));
        }
    }

    // Must stay declared before the panel. Members are destroyed in reverse order, and the panel
    // still sends "AS" to its host when it ends.
    recording_host host;
    relay_panel panel{&host, true};
    debug_line_catcher debug;
};

// The length of the action text picks the branch: exactly one character also sets "value", any
// other length sets "alarm" alone. "12" and "-1" are numbers but two characters long, so no level
// follows, while "x" is one character and gives level 0. The single character "4" is not in the
// table because it acknowledges instead.
TEST_F(AlarmRelay, ActionLevelDecidesWhatFollowsTheAlarmText) {
    const std::string longText(3000, '7');
    const struct {
        const char* event;   // command text of the "ActionAll" event
        std::string action;  // the action text it carries
        std::optional<std::string> value;  // what "value" is set to; nullopt: not set
    } cases[] = {
        {"alarm=7", "7", "7"},
        {"alarm=0", "0", "0"},
        {"alarm=9", "9", "9"},
        {"alarm=12", "12", std::nullopt},
        {"alarm=-1", "-1", std::nullopt},
        {"alarm=", "", std::nullopt},
        {"alarm", "", std::nullopt},  // no '=': the event's value is empty
        {"alarm=ackk", "ackk", std::nullopt},
        {"alarm=Ack", "Ack", std::nullopt},
        {"alarm=a=b", "a=b", std::nullopt},
        {"alarm=%1", "%1", std::nullopt},
        {"alarm.level=5", "5", "5"},  // the command name is the text up to the first '.'
        // One character that is no digit is a level all the same: the string library's toInt
        // reads it as 0.
        {"alarm=x", "x", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        host.clearAnswers();
        alarmControls("alm_1,alm_2");
        // Empties the record so that the comparison sees only what this case's event sends.
        host.takeCommands();

        sendControlEvent(panel, "1", "ActionAll", c.event);

        commands expected{listAlarms};
        // Puts are interleaved by control: "alarm=7" gives alarm then value for alm_1, and only
        // then alarm and value for alm_2. Sending all alarm texts first would fail the comparison.
        for (const std::string id : {"alm_1", "alm_2"}) {
            expected.push_back(alarmPut(id, c.action));
            if (c.value) expected.push_back(valuePut(id, *c.value));
        }
        EXPECT_EQ(host.takeCommands(), expected);
        // The relay takes the event even when no level follows, so an odd action text such as
        // "ackk" must not fall through to controlEvent.
        EXPECT_TRUE(panel.events.empty());
    }

    // An action text of any length only sets "alarm".
    host.takeCommands();
    // 3000 digits are still not one character, so no value put follows. Calling alarmAction
    // directly skips the event parsing but sends the same commands.
    panel.alarmAction(longText.c_str());
    EXPECT_EQ(host.takeCommands(), (commands{listAlarms, alarmPut("alm_1", longText),
                                             alarmPut("alm_2", longText)}));
    EXPECT_TRUE(debug.lines.empty());
}

// The read-backs cover both reasons for a reset to 4 and the case without one: 1 is reset although
// it lies within 0 to 5, 3 is left alone, 9 is above the range and -2 below it.
TEST_F(AlarmRelay, AcknowledgementResetsOneAndValuesOutsideZeroToFive) {
    alarmControls("alm_1,alm_2,alm_3,alm_4");
    readsBack("alm_1", "value=1");
    readsBack("alm_2", "value=3");
    readsBack("alm_3", "value=9");
    readsBack("alm_4", "value=-2");

    sendControlEvent(panel, "1", "ActionAll", "alarm=ack");

    // Every command of one control goes out before the next control's, each read-back
    // handed back before anything else is sent.
    EXPECT_EQ(host.takeCommands(), (commands{
                                       listAlarms,
                                       alarmPut("alm_1", "ack"),
                                       valueGet("alm_1"),
                                       valuePut("alm_1", "4"),
                                       alarmPut("alm_2", "ack"),
                                       valueGet("alm_2"),
                                       alarmPut("alm_3", "ack"),
                                       valueGet("alm_3"),
                                       valuePut("alm_3", "4"),
                                       alarmPut("alm_4", "ack"),
                                       valueGet("alm_4"),
                                       valuePut("alm_4", "4"),
                                   }));
    // The seven puts add nothing to this count; only the list request and the "value" reads bring
    // a reply that must be released.
    EXPECT_EQ(host.repliesReleased(), 5u);  // the list and four read-backs
    EXPECT_TRUE(panel.events.empty());
}

// Walks the edges of the rule one control at a time. Replies that yield no number leave the
// control alone, just as 0 does. The two huge values must count as outside the range; cut to 32
// bits they would be 1215752191 and -1215752191, so they are reset whether the conversion clamps
// or wraps.
TEST_F(AlarmRelay, AcknowledgementRuleForEveryReadBack) {
    const struct {
        const char* what;
        std::optional<std::string> reply;
        bool reset;
    } cases[] = {
        {"0", "value=0", false},
        {"1", "value=1", true},
        {"2", "value=2", false},
        {"3", "value=3", false},
        {"4", "value=4", false},
        {"5", "value=5", false},
        {"6", "value=6", true},
        {"-1", "value=-1", true},
        {"beyond 32 bits", "value=99999999999", true},
        {"far below", "value=-99999999999", true},
        {"empty value", "value=", false},
        {"not a number", "value=on", false},
        {"no reply", std::nullopt, false},
        {"empty reply", "", false},
        {"reply for another property (read as empty)", "alarm=1", false},
        {"name in other letter case (read as empty)", "VALUE=1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearAnswers();
        alarmControls("alm_1");
        readsBack("alm_1", c.reply);
        host.takeCommands();

        panel.alarmAction("ack");

        commands expected{listAlarms, alarmPut("alm_1", "ack"), valueGet("alm_1")};
        if (c.reset) expected.push_back(valuePut("alm_1", "4"));
        EXPECT_EQ(host.takeCommands(), expected);
        // Holds for the cases without a reset too: a reply that is empty or names another property
        // still has to go back to the host.
        EXPECT_EQ(host.repliesHeld(), 0u);
    }
}

// The 9 would call for a reset if it were taken as the level. Because the reply names "alarm" and
// not "value", the read gives the empty text, no reset follows, and the mismatch shows only in the
// debugger output.
TEST_F(AlarmRelay, ReadBackOfAnotherPropertyLeavesTheControlAndWritesTheMismatchLine) {
    alarmControls("alm_1");
    readsBack("alm_1", "alarm=9");
    panel.alarmAction("ack");
    EXPECT_EQ(host.takeCommands(),
              (commands{listAlarms, alarmPut("alm_1", "ack"), valueGet("alm_1")}));
    EXPECT_EQ(debug.lines,
              (std::vector<std::string>{
                  "textGet: value returned \"alarm\" was not the value requested \"value\" "
                  "(value returned was \"alarm=9\" from control \"alm_1\", on panel \"1\")"}));
}

// For AckAll the control name alone decides; the command text is ignored, so "alarm=7" sends 4 and
// not 7. The 4 then follows the acknowledgement rule: alm_a reads 1 and is reset, alm_b reads 0
// and stays as it is.
TEST_F(AlarmRelay, AckAllSendsFourAndAcknowledgesWhateverItsCommand) {
    for (const char* command : {"press", "alarm=7", "alarm=ack", "", "value=1"}) {
        SCOPED_TRACE(command);
        host.clearAnswers();
        alarmControls("alm_a,alm_b");
        readsBack("alm_a", "value=1");
        readsBack("alm_b", "value=0");
        host.takeCommands();

        sendControlEvent(panel, "1", "AckAll", command);

        EXPECT_EQ(host.takeCommands(), (commands{
                                           listAlarms,
                                           alarmPut("alm_a", "4"),
                                           valueGet("alm_a"),
                                           valuePut("alm_a", "4"),
                                           alarmPut("alm_b", "4"),
                                           valueGet("alm_b"),
                                       }));
    }
    EXPECT_TRUE(panel.events.empty());
}

// As a single digit, 4 would otherwise set "value" straight away. The valueGet in between shows
// the acknowledgement path: 7 is read, lies above 5, and only then is 4 written. A control reading
// 3 would keep its 3.
TEST_F(AlarmRelay, ActionTextFourAcknowledgesLikeAck) {
    alarmControls("alm_1");
    readsBack("alm_1", "value=7");
    sendControlEvent(panel, "1", "ActionAll", "alarm=4");
    EXPECT_EQ(host.takeCommands(), (commands{listAlarms, alarmPut("alm_1", "4"),
                                             valueGet("alm_1"), valuePut("alm_1", "4")}));
}

// The panel id of the event plays no part, not even when it is empty: events from "2" and "" are
// both taken, and the commands still carry '1'. The two events also show the two paths, level 3
// set without a read and then an acknowledgement with one.
TEST_F(AlarmRelay, TriggersOnEveryPanelAndAlwaysAddressesPanelOne) {
    alarmControls("alm_1");
    readsBack("alm_1", "value=1");
    sendControlEvent(panel, "2", "ActionAll", "alarm=3");
    sendControlEvent(panel, "", "AckAll", "press");
    EXPECT_EQ(host.takeCommands(), (commands{
                                       listAlarms,
                                       alarmPut("alm_1", "3"),
                                       valuePut("alm_1", "3"),
                                       listAlarms,
                                       alarmPut("alm_1", "4"),
                                       valueGet("alm_1"),
                                       valuePut("alm_1", "4"),
                                   }));
    EXPECT_TRUE(panel.events.empty());
}

// Each event misses the relay's condition in one respect: the command is not "alarm" ("alarms"
// shows that a prefix is not enough), the letter case differs, or the control is neither ActionAll
// nor AckAll.
TEST_F(AlarmRelay, OtherEventsReachControlEvent) {
    alarmControls("alm_1");
    sendControlEvent(panel, "1", "ActionAll", "press");
    sendControlEvent(panel, "1", "ActionAll", "alarms=2");
    sendControlEvent(panel, "1", "ActionAll", "Alarm=2");  // comparisons keep letter case
    sendControlEvent(panel, "1", "ackall", "press");
    sendControlEvent(panel, "1", "alm_1", "alarm=2");
    sendControlEvent(panel, "1", "Take", "press");
    EXPECT_EQ(panel.events, (std::vector<seen_event>{
                                {"1", "ActionAll", "press", ""},
                                {"1", "ActionAll", "alarms", "2"},
                                {"1", "ActionAll", "Alarm", "2"},
                                {"1", "ackall", "press", ""},
                                {"1", "alm_1", "alarm", "2"},
                                {"1", "Take", "press", ""},
                            }));
    // Events that are passed on must not even trigger the list request.
    EXPECT_EQ(host.takeCommands(), commands{});
}

// The list is split at every comma, so "alm_1,,alm_2," makes four ids: alm_1, an empty one, alm_2
// and another empty one after the last comma. Each gets both puts, the empty ids included.
TEST_F(AlarmRelay, WorksThroughWhateverListTheHostGives) {
    // Empty items are ids like any other; nothing is trimmed or skipped.
    alarmControls("alm_1,,alm_2,");
    panel.alarmAction("2");
    EXPECT_EQ(host.takeCommands(), (commands{
                                       listAlarms,
                                       alarmPut("alm_1", "2"), valuePut("alm_1", "2"),
                                       alarmPut("", "2"), valuePut("", "2"),
                                       alarmPut("alm_2", "2"), valuePut("alm_2", "2"),
                                       alarmPut("", "2"), valuePut("", "2"),
                                   }));
}

// An empty list text means no ids at all, not one empty id, so no put with '' may appear. A
// missing reply must behave the same way.
TEST_F(AlarmRelay, WithoutAlarmControlsOnlyTheListIsAskedFor) {
    for (const std::optional<std::string>& reply :
         {std::optional<std::string>(""), std::optional<std::string>()}) {
        SCOPED_TRACE(reply ? "empty list" : "no reply");
        host.clearAnswers();
        if (reply) {
            alarmControls(*reply);
        } else {
            host.silence(listAlarms);
        }
        host.takeCommands();
        sendControlEvent(panel, "1", "ActionAll", "alarm=ack");
        sendControlEvent(panel, "1", "AckAll", "press");
        // Two events give two requests: the list is asked for again on each run, so controls that
        // change between events are picked up.
        EXPECT_EQ(host.takeCommands(), (commands{listAlarms, listAlarms}));
    }
    EXPECT_TRUE(panel.events.empty());
}

// Ids, actions and read-backs must go into the command text without being searched for
// placeholders again. In the first run "%1" is no number, so alm_%1 is left alone, while alm_%2
// reads 1 and is reset. In the second, "%2" is two characters long and sets only "alarm".
TEST_F(AlarmRelay, PlaceholdersInIdsAndActionsArriveAsTheyAre) {
    alarmControls("alm_%1,alm_%2");
    readsBack("alm_%1", "value=%1");
    readsBack("alm_%2", "value=1");
    panel.alarmAction("ack");
    panel.alarmAction("%2");
    EXPECT_EQ(host.takeCommands(), (commands{
                                       listAlarms,
                                       alarmPut("alm_%1", "ack"), valueGet("alm_%1"),
                                       alarmPut("alm_%2", "ack"), valueGet("alm_%2"),
                                       valuePut("alm_%2", "4"),
                                       listAlarms,
                                       alarmPut("alm_%1", "%2"),
                                       alarmPut("alm_%2", "%2"),
                                   }));
}

// With the flag off, the same ActionAll and AckAll events arrive in controlEvent split into
// command and value, and nothing is sent although a list answer is ready.
TEST(AlarmRelayOff, EveryEventReachesControlEvent) {
    recording_host host;
    {
        relay_panel panel(&host, false);
        EXPECT_FALSE(panel.alarmRelay);
        host.answer(listAlarms, "alm_1");
        sendControlEvent(panel, "1", "ActionAll", "alarm=7");
        sendControlEvent(panel, "1", "ActionAll", "alarm=ack");
        sendControlEvent(panel, "1", "AckAll", "press");
        sendControlEvent(panel, "2", "AckAll", "");
        sendControlEvent(panel, "1", "Take", "press");
        EXPECT_EQ(panel.events, (std::vector<seen_event>{
                                    {"1", "ActionAll", "alarm", "7"},
                                    {"1", "ActionAll", "alarm", "ack"},
                                    {"1", "AckAll", "press", ""},
                                    {"2", "AckAll", "", ""},
                                    {"1", "Take", "press", ""},
                                }));
        EXPECT_EQ(host.commands(), commands{});
    }
    // The inner block ends the panel while the host still lives, so the one command caused by the
    // panel's end can be checked here.
    EXPECT_EQ(host.commands(), commands{"AS"});
    EXPECT_EQ(host.problems(true), std::vector<std::string>{});
}

// Whether an event is taken depends on the relay flag and the event, not on having a host. So the
// events still vanish from controlEvent, and the runs must cope with an empty id list.
TEST(AlarmRelayWithoutHost, SendsNothingAndTakesTheEventsAllTheSame) {
    relay_panel panel(nullptr, true);
    sendControlEvent(panel, "1", "ActionAll", "alarm=ack");
    sendControlEvent(panel, "1", "AckAll", "press");
    panel.alarmAction("7");
    EXPECT_TRUE(panel.events.empty());
    // An event the relay does not take shows that the panel does record, so the empty list checked
    // before it means something.
    sendControlEvent(panel, "1", "Take", "press");
    EXPECT_EQ(panel.events.size(), 1u);
}

}  // namespace
}  // namespace vrix_test
