// The command operations through the recording host: the exact text of every command, what
// each operation does with the host's reply, and the no-host case.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "recording_host.h"
#include "test_panel.h"

namespace vrix_test {
namespace {

using commands = std::vector<std::string>;
using operation = std::function<void(test_panel&)>;

struct text_case {
    const char* path;  // the path given at load
    operation send;
    // Compared as the whole list of commands, so an extra command fails the case as well as a
    // wrong text.
    std::string text;  // the one command text the host receives
};

// Each row gets a host and a panel of its own, runs one operation and is matched against the texts
// the host kept. Some rows write to out and device, which their lambdas capture by reference, but
// those values are not checked here.
TEST(CommandTexts, EachOperationSendsExactlyItsText) {
    vrix_string out;
    int32_t device = 0;
    // The path is joined to the file with "/" only when it is not empty, and nothing is trimmed,
    // so "/panels/" gives "/panels//J8_xy.vrix_ui". The poll and register rows sit on both sides
    // of 31 characters: "RP 1234567890 1234567890 123456" has 3 + 10 + 1 + 10 + 1 + 6 = 31, and
    // one digit more makes 32. The longest, three times INT32_MIN with 'ADD', has 44.
    const text_case cases[] = {
        // Enable and disable.
        {"", [](test_panel& p) { p.controlDisable("1", "Take"); }, "CD '1' 'Take'"},
        {"", [](test_panel& p) { p.controlEnable("1", "Undo"); }, "CE '1' 'Undo'"},
        {"", [](test_panel& p) { p.controlDisable("a b", "it's"); }, "CD 'a b' 'it's'"},
        {"", [](test_panel& p) { p.controlEnable("", ""); }, "CE '' ''"},

        // Panel file: path, "/" and file in one field; the extra only when not empty.
        {"", [](test_panel& p) { p.panelInit("1", "J8_xy.vrix_ui", ""); }, "PI '1' 'J8_xy.vrix_ui'"},
        {"/panels", [](test_panel& p) { p.panelInit("1", "J8_xy.vrix_ui", ""); },
         "PI '1' '/panels/J8_xy.vrix_ui'"},
        {"/panels/", [](test_panel& p) { p.panelInit("1", "J8_xy.vrix_ui", ""); },
         "PI '1' '/panels//J8_xy.vrix_ui'"},
        {"/panels", [](test_panel& p) { p.panelInit("1", "J8_xy.vrix_ui", "x y"); },
         "PI '1' '/panels/J8_xy.vrix_ui' 'x y'"},
        {"", [](test_panel& p) { p.panelInit("1", "J8_xy.vrix_ui", "x"); },
         "PI '1' 'J8_xy.vrix_ui' 'x'"},
        {"/p", [](test_panel& p) { p.panelInit("1", "", ""); }, "PI '1' '/p/'"},
        {"", [](test_panel& p) { p.panelInit("", "", ""); }, "PI '' ''"},
        {"", [](test_panel& p) { p.panelShow("1", "J8_xy.vrix_ui", ""); }, "PS '1' 'J8_xy.vrix_ui'"},
        {"/panels", [](test_panel& p) { p.panelShow("1", "J8_xy.vrix_ui", ""); },
         "PS '1' '/panels/J8_xy.vrix_ui'"},
        {"/panels/", [](test_panel& p) { p.panelShow("1", "J8_xy.vrix_ui", ""); },
         "PS '1' '/panels//J8_xy.vrix_ui'"},
        {"C:\\vrix it's", [](test_panel& p) { p.panelShow("1", "J8_xy.vrix_ui", "e"); },
         "PS '1' 'C:\\vrix it's/J8_xy.vrix_ui' 'e'"},

        // Crosspoint: numbers by arg, the extra after the comma, the flag as 1 or 0.
        {"", [](test_panel& p) { p.routerCrosspoint(3, 5, 7, "", false); }, "RC 3 5 7 ',' 0"},
        {"", [](test_panel& p) { p.routerCrosspoint(3, 5, 7, "x y", true); }, "RC 3 5 7 ',x y' 1"},
        {"", [](test_panel& p) { p.routerCrosspoint(0, 0, 0, "it's", false); }, "RC 0 0 0 ',it's' 0"},
        {"", [](test_panel& p) { p.routerCrosspoint(INT32_MIN, INT32_MAX, -1, "", true); },
         "RC -2147483648 2147483647 -1 ',' 1"},
        // A placeholder in the extra text is text like any other.
        {"", [](test_panel& p) { p.routerCrosspoint(1, 2, 3, "%5", false); }, "RC 1 2 3 ',%5' 0"},

        // Names.
        {"", [&](test_panel& p) { p.routerName(3, 0, 12, out); }, "RN 3 0 12"},
        {"", [&](test_panel& p) { p.routerName(4, 1, 64, out); }, "RN 4 1 64"},
        {"", [&](test_panel& p) { p.routerName(INT32_MIN, -1, INT32_MAX, out); },
         "RN -2147483648 -1 2147483647"},

        // The "%d" commands, up to and beyond the 31 characters of their buffer: a text that
        // does not fit is sent whole.
        {"", [](test_panel& p) { p.routerPoll(3, 1, 64); }, "RP 3 1 64"},
        {"", [](test_panel& p) { p.routerPoll(-1, 0, -64); }, "RP -1 0 -64"},
        {"", [](test_panel& p) { p.routerPoll(1234567890, 1234567890, 123456); },
         "RP 1234567890 1234567890 123456"},
        {"", [](test_panel& p) { p.routerPoll(1234567890, 1234567890, 1234567); },
         "RP 1234567890 1234567890 1234567"},
        {"", [](test_panel& p) { p.routerPoll(INT32_MIN, INT32_MAX, INT32_MIN); },
         "RP -2147483648 2147483647 -2147483648"},
        {"", [](test_panel& p) { p.routerRegister(3, 1, 64, false); }, "RR 3 1 64"},
        {"", [](test_panel& p) { p.routerRegister(3, 1, 64, true); }, "RR 3 1 64 'ADD'"},
        {"", [](test_panel& p) { p.routerRegister(1234567890, 123456789, 1, true); },
         "RR 1234567890 123456789 1 'ADD'"},
        {"", [](test_panel& p) { p.routerRegister(1234567890, 1234567890, 1, true); },
         "RR 1234567890 1234567890 1 'ADD'"},
        {"", [](test_panel& p) { p.routerRegister(INT32_MIN, INT32_MIN, INT32_MIN, true); },
         "RR -2147483648 -2147483648 -2147483648 'ADD'"},
        {"", [](test_panel& p) { p.routerRegister(INT32_MAX, INT32_MAX, INT32_MAX, false); },
         "RR 2147483647 2147483647 2147483647"},

        // Properties, in both forms.
        {"", [](test_panel& p) { p.textPut("text", "Cam 1", "1", "VidSrcName"); },
         "TP 'text=Cam 1' '1' 'VidSrcName'"},
        {"", [](test_panel& p) { p.textPut("text", "", "1", "VidTally"); }, "TP 'text=' '1' 'VidTally'"},
        {"", [](test_panel& p) { p.textPut("text=", "1", "VidTally"); }, "TP 'text=' '1' 'VidTally'"},
        {"", [](test_panel& p) { p.textPut("statesheet=QX_TakeHigh", "1", "Take"); },
         "TP 'statesheet=QX_TakeHigh' '1' 'Take'"},
        {"", [](test_panel& p) { p.textPut("text", "it's 'quoted'", "1", "L"); },
         "TP 'text=it's 'quoted'' '1' 'L'"},
        {"", [](test_panel& p) { p.textPut("", "", "", ""); }, "TP '=' '' ''"},
        {"", [](test_panel& p) { p.textPut("", "", ""); }, "TP '' '' ''"},
        {"", [](test_panel& p) { p.textPut("a=b=c", "%1", "%2"); }, "TP 'a=b=c' '%1' '%2'"},

        // Timers: interval 0 sends the same text as timerStop.
        {"", [](test_panel& p) { p.timerStart(1, 1000); }, "ET 1 1000"},
        {"", [](test_panel& p) { p.timerStart(1, 0); }, "ET 1"},
        {"", [](test_panel& p) { p.timerStop(1); }, "ET 1"},
        {"", [](test_panel& p) { p.timerStart(7, -1); }, "ET 7 -1"},
        {"", [](test_panel& p) { p.timerStart(INT32_MIN, INT32_MAX); }, "ET -2147483648 2147483647"},
        {"", [](test_panel& p) { p.timerStart(INT32_MAX, INT32_MIN); }, "ET 2147483647 -2147483648"},
        {"", [](test_panel& p) { p.timerStop(INT32_MIN); }, "ET -2147483648"},

        // Device lookup, id list and read-back.
        {"", [&](test_panel& p) { p.getDevice("J8 SDI Router", &device, nullptr); },
         "SD 'J8 SDI Router'"},
        {"", [&](test_panel& p) { p.getDevice("", &device, nullptr); }, "SD ''"},
        {"", [&](test_panel& p) { p.getDevice("it's", nullptr, nullptr); }, "SD 'it's'"},
        {"", [](test_panel& p) { p.getIdList("1", "alm_"); }, "XI '1' 'alm_'"},
        {"", [&](test_panel& p) { p.textGet("value", "1", "Take", out); }, "TG '1' 'Take' 'value'"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE("expected: " + c.text);
        // Declared outside the inner block because the panel's destructor still sends "AS" to it.
        recording_host host;
        {
            test_panel panel(&host, c.path);
            c.send(panel);
            // takeCommands() also forgets what it returns, so the check after the block sees only
            // what the destructor sent.
            EXPECT_EQ(host.takeCommands(), commands{c.text});
        }
        EXPECT_EQ(host.takeCommands(), commands{"AS"});
        // No rule is set, so the host replies to nothing; an operation that handed back some
        // non-null pointer would show up here.
        EXPECT_EQ(host.problems(true), commands{});
    }
}

// What each operation does with the host's reply. "Kept" replies, the recording host's default
// for every verb but RN, SD, XI and TG, must never be handed back: the ledger reports it.
class CommandReplies : public ::testing::Test {
protected:
    // Runs after each test body while panel is still alive, so a fresh reply must have gone back
    // by the end of the body, not first in the panel's destructor.
    void TearDown() override { EXPECT_EQ(host.problems(true), commands{}); }

    // Members are destroyed in reverse order, so host must stay declared before panel: the panel's
    // destructor sends a command to it.
    recording_host host;
    test_panel panel{&host, "/panels"};
};

TEST_F(CommandReplies, RepliesThatAreNotReadAreNeverHandedBack) {
    // The empty prefix matches every command, so each operation gets a non-null reply. Marked
    // kept, it must not come back; TearDown() fails if it does.
    host.answerPrefix("", "anything the host likes", reply_kind::kept);
    // Poll and register appear with short numbers and with INT32_MIN, whose texts of 38 and 44
    // characters exceed the 31-character buffer, so texts that fit and texts that do not are both
    // covered.
    const operation ignored[] = {
        [](test_panel& p) { p.controlDisable("1", "Take"); },
        [](test_panel& p) { p.controlEnable("1", "Take"); },
        [](test_panel& p) { p.routerCrosspoint(3, 5, 7, "", false); },
        [](test_panel& p) { p.routerPoll(3, 1, 64); },
        [](test_panel& p) { p.routerPoll(INT32_MIN, INT32_MIN, INT32_MIN); },
        [](test_panel& p) { p.routerRegister(3, 1, 64, true); },
        [](test_panel& p) { p.routerRegister(INT32_MIN, INT32_MIN, INT32_MIN, true); },
        [](test_panel& p) { p.textPut("text", "x", "1", "L"); },
        [](test_panel& p) { p.textPut("text=x", "1", "L"); },
        [](test_panel& p) { p.timerStart(1, 1000); },
        [](test_panel& p) { p.timerStop(1); },
        [](test_panel& p) { p.panelInit("1", "J8_xy.vrix_ui", ""); },
        [](test_panel& p) { p.panelShow("1", "J8_xy.vrix_ui", ""); },
    };
    for (const operation& send : ignored) send(panel);
    EXPECT_EQ(host.takeCommands().size(), std::size(ignored));
    // As many replies as operations: each of the 13 did get something it could have wrongly handed
    // back.
    EXPECT_EQ(host.repliesGiven(), std::size(ignored));
    EXPECT_EQ(host.nullReleases(), 0u);  // not even a null goes back
}

TEST_F(CommandReplies, PanelInitAndShowReportWhetherTheHostReplied) {
    host.answer("PI '1' '/panels/J8_xy.vrix_ui'", "ok");
    host.answer("PS '1' '/panels/J8_xy.vrix_ui'", "");  // an empty reply is still a reply
    EXPECT_TRUE(panel.panelInit("1", "J8_xy.vrix_ui", ""));
    EXPECT_TRUE(panel.panelShow("1", "J8_xy.vrix_ui", ""));
    EXPECT_FALSE(panel.panelInit("1", "other.vrix_ui", ""));  // no rule: no reply
    EXPECT_FALSE(panel.panelShow("1", "other.vrix_ui", ""));
    // A false result does not mean that nothing was sent: the two unanswered commands reach the
    // host like the others.
    EXPECT_EQ(host.takeCommands(),
              (commands{"PI '1' '/panels/J8_xy.vrix_ui'", "PS '1' '/panels/J8_xy.vrix_ui'",
                        "PI '1' '/panels/other.vrix_ui'", "PS '1' '/panels/other.vrix_ui'"}));
    // Only the presence of a reply counts for these two, so unlike routerName() they hand nothing
    // back, not even a null.
    EXPECT_EQ(host.nullReleases(), 0u);
}

// Goes through three outcomes with one host, so the release counters add up: one fresh reply, then
// a second, then a null that is counted apart.
TEST_F(CommandReplies, RouterNameCopiesTheReplyAndHandsItBackAlsoWhenNull) {
    host.answer("RN 3 0 12", "VTR 1 'A'");
    host.answer("RN 3 0 13", "");
    host.silence("RN 3 1 5");

    // A value set beforehand shows whether routerName() wrote to out or left it alone.
    vrix_string out = "previous";
    panel.routerName(3, 0, 12, out);
    EXPECT_EQ(text(out), "VTR 1 'A'");
    EXPECT_EQ(host.repliesReleased(), 1u);

    // An empty reply is still a block, of 0 + 1 bytes, so it clears out and has to be released
    // like the first.
    panel.routerName(3, 0, 13, out);
    EXPECT_EQ(text(out), "");
    EXPECT_EQ(host.repliesReleased(), 2u);

    out = "previous";
    panel.routerName(3, 1, 5, out);
    EXPECT_EQ(text(out), "previous");  // left untouched without a reply
    // routerName() calls CB_RELEASE without a reply too; the host counts that null here and does
    // not add it to repliesReleased().
    EXPECT_EQ(host.nullReleases(), 1u);
    EXPECT_EQ(host.repliesHeld(), 0u);
    EXPECT_EQ(host.takeCommands(), (commands{"RN 3 0 12", "RN 3 0 13", "RN 3 1 5"}));
}

TEST_F(CommandReplies, RouterNameGivesAReplyLongerThanAShortText) {
    // 500 characters, a block of 501 bytes, must arrive whole: nothing on the way may cut the name
    // to a fixed length.
    const std::string longName(500, 'n');
    host.answer("RN 1 0 1", longName);
    vrix_string out;
    panel.routerName(1, 0, 1, out);
    EXPECT_EQ(text(out), longName);
    EXPECT_EQ(host.repliesReleased(), 1u);
}

TEST(CommandsWithoutHost, SendNothingAndGiveTheNoHostResults) {
    test_panel panel(nullptr, "/panels");
    panel.controlDisable("1", "Take");
    panel.controlEnable("1", "Take");
    // Without a host these two report success, whereas a host that gives no reply makes them
    // return false.
    EXPECT_TRUE(panel.panelInit("1", "J8_xy.vrix_ui", ""));
    EXPECT_TRUE(panel.panelShow("1", "J8_xy.vrix_ui", "x"));
    panel.routerCrosspoint(3, 5, 7, "", false);
    vrix_string out = "previous";
    panel.routerName(3, 0, 12, out);
    EXPECT_EQ(text(out), "previous");
    panel.routerPoll(3, 1, 64);
    // The long texts that exceed the 31-character buffer must cope with a null host as well.
    panel.routerPoll(INT32_MIN, INT32_MIN, INT32_MIN);
    panel.routerRegister(3, 1, 64, true);
    panel.routerRegister(INT32_MIN, INT32_MIN, INT32_MIN, true);
    panel.textPut("text", "x", "1", "L");
    panel.textPut("text=x", "1", "L");
    panel.timerStart(1, 1000);
    panel.timerStop(1);
    // Starting at 77 makes the zeros below proof that getDevice() wrote both outputs although it
    // returned false.
    int32_t first = 77;
    int32_t second = 77;
    EXPECT_FALSE(panel.getDevice("J8 SDI Router", &first, &second));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(panel.getIdList("1", "alm_").count(), 0u);
    out = "previous";
    panel.textGet("value", "1", "Take", out);
    // Unlike routerName(), which left out as it was, textGet() empties it when there is no host.
    EXPECT_EQ(text(out), "");
    EXPECT_EQ(panel.calls, commands{});
}

TEST(CloseNotice, DestructionSendsExactlyASAsTheLastCommand) {
    recording_host host;
    auto* panel = new test_panel(&host, "");
    // Gives "AS" a command to come after; the list below also shows that destruction sends no "ET
    // 1" for the timer started here.
    panel->timerStart(1, 1000);
    vrix_client_callback* script = panel;
    delete script;  // as the host does: through the interface's virtual destructor
    // commands() holds the whole history, so this checks both that "AS" comes last and that it
    // comes once.
    EXPECT_EQ(host.commands(), (commands{"ET 1 1000", "AS"}));
    EXPECT_EQ(host.problems(true), commands{});
}

TEST(CloseNotice, DestructionWithoutHostSendsNothing) {
    // What this guards against is a destructor that calls through the null host, which would break
    // the run.
    vrix_client_callback* script = new test_panel(nullptr, "");
    delete script;  // nothing to observe but that it ends cleanly
}

TEST(CloseNotice, TheReplyToASIsNeitherReadNorHandedBack) {
    recording_host host;
    // Kept, so a hand-back of this reply would be a problem in the ledger, while a hand-back of
    // null would raise nullReleases().
    host.answer("AS", "bye", reply_kind::kept);
    { test_panel panel(&host, ""); }
    // The panel is destroyed at the end of the block above, so its only command is already in the
    // list.
    EXPECT_EQ(host.commands(), commands{"AS"});
    EXPECT_EQ(host.nullReleases(), 0u);
    EXPECT_EQ(host.problems(true), commands{});
}

}  // namespace
}  // namespace vrix_test
