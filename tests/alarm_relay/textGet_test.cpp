// textGet through the recording host: the command text, the reading of the reply, the
// mismatch line and the hand-back of every reply.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "recording_host.h"
#include "relay_test_support.h"

namespace vrix_test {
namespace {

// Checks textGet from the command it sends to the moment it writes its result. A scripted host
// supplies "name=value" replies; the tests compare the value read, the debugger lines and the
// number of replies released. The function below builds the expected mismatch line, which has to
// match byte for byte. A second host, which looks at the caller's result text during each call,
// pins down the order of sending, releasing and writing.
std::string mismatchLine(const std::string& returned, const std::string& requested,
                         const std::string& reply, const std::string& control,
                         const std::string& panel) {
    return "textGet: value returned \"" + returned + "\" was not the value requested \"" +
           requested + "\" (value returned was \"" + reply + "\" from control \"" + control +
           "\", on panel \"" + panel + "\")";
}

class TextGet : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(host.problems(true), std::vector<std::string>{}); }

    // Declared first so that it is still there when the helper sends its last command on
    // destruction.
    recording_host host;
    relay_panel helper{&host, false};
    debug_line_catcher debug;
};

struct read_case {
    const char* what;
    const char* property;
    std::optional<std::string> reply;  // nullopt: the host gives no reply
    std::string result;
    std::vector<std::string> lines;    // diagnostic lines, byte for byte
};

// The reply is split at its first '=', so "value=a=b" gives "a=b", and the name must match in full
// and in letter case. On a mismatch the result is empty and one line is written. An empty reply
// counts as a mismatch with the name "", whereas no reply at all gives the empty text without a
// line. Only the exact property "all" skips the split and the name check.
TEST_F(TextGet, ReadsTheValueOfTheRequestedPropertyOnly) {
    const read_case cases[] = {
        {"matching name", "value", "value=3", "3", {}},
        {"value with '=' in it", "value", "value=a=b", "a=b", {}},
        {"empty value", "value", "value=", "", {}},
        {"no '=': the whole text is the name", "value", "value", "", {}},
        {"'all' takes the whole reply", "all", "value=3", "value=3", {}},
        {"'all' with another name first", "all", "text=x=y,alarm=2", "text=x=y,alarm=2", {}},
        {"'all' without '='", "all", "anything", "anything", {}},
        {"'all' with an empty reply", "all", "", "", {}},
        {"name differs in letter case", "value", "Value=3", "",
         {mismatchLine("Value", "value", "Value=3", "alm_1", "1")}},
        {"requested name is a prefix of the returned one", "val", "value=3", "",
         {mismatchLine("value", "val", "value=3", "alm_1", "1")}},
        {"returned name is a prefix of the requested one", "value", "val=3", "",
         {mismatchLine("val", "value", "val=3", "alm_1", "1")}},
        {"no '=' and another name", "value", "junk", "",
         {mismatchLine("junk", "value", "junk", "alm_1", "1")}},
        {"empty reply text", "value", "", "", {mismatchLine("", "value", "", "alm_1", "1")}},
        {"empty returned name", "value", "=3", "", {mismatchLine("", "value", "=3", "alm_1", "1")}},
        {"'ALL' is not 'all'", "ALL", "value=3", "",
         {mismatchLine("value", "ALL", "value=3", "alm_1", "1")}},
        {"placeholders in the reply arrive as they are", "value", "v%2l%5=%1", "",
         {mismatchLine("v%2l%5", "value", "v%2l%5=%1", "alm_1", "1")}},
        {"no reply", "value", std::nullopt, "", {}},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string command = std::string("TG '1' 'alm_1' '") + c.property + "'";
        host.clearAnswers();
        if (c.reply) {
            host.answer(command, *c.reply);
        } else {
            host.silence(command);
        }
        // The catcher lives for the whole test, so lines of the case before would otherwise be
        // counted here.
        debug.lines.clear();
        const std::size_t releasedBefore = host.repliesReleased();

        // A text that no case expects as its result, so a call that fails to write shows up, also
        // where the empty text is expected.
        vrix_string out = "stale";
        helper.textGet(c.property, "1", "alm_1", out);

        EXPECT_EQ(std::string(static_cast<const char*>(out)), c.result);
        EXPECT_EQ(host.takeCommands(), std::vector<std::string>{command});
        EXPECT_EQ(debug.lines, c.lines);
        // A reply goes back exactly once (the ledger flags a second time); none is asked back
        // for a missing one.
        EXPECT_EQ(host.repliesReleased() - releasedBefore, c.reply ? 1u : 0u);
        EXPECT_EQ(host.repliesHeld(), 0u);
        EXPECT_EQ(host.nullReleases(), 0u);
    }
}

// The command order differs from the parameter order: the call takes property, panel, control,
// while the text carries panel, control, property. Swapped arguments would still compile, as all
// are texts.
TEST_F(TextGet, SendsPanelThenControlThenProperty) {
    vrix_string out;
    helper.textGet("value", "1", "Take", out);
    helper.textGet("text", "panel 2", "it's", out);
    helper.textGet("", "", "", out);
    EXPECT_EQ(host.takeCommands(), (std::vector<std::string>{
                                       "TG '1' 'Take' 'value'",
                                       "TG 'panel 2' 'it's' 'text'",
                                       "TG '' '' ''",
                                   }));
}

// Uses a panel other than "1", and placeholders in both the id and the reply, to show that the
// line is filled from the call's own arguments and none of them is filled a second time.
TEST_F(TextGet, MismatchLineNamesTheControlAndThePanel) {
    host.answer("TG '7' 'alm_%1' 'value'", "alarm=%9");
    vrix_string out = "stale";
    helper.textGet("value", "7", "alm_%1", out);
    EXPECT_EQ(std::string(static_cast<const char*>(out)), "");
    EXPECT_EQ(debug.lines, (std::vector<std::string>{
                               mismatchLine("alarm", "value", "alarm=%9", "alm_%1", "7")}));
}

// Here the same object is the property name and the result. Clearing the result at the start would
// send '' as the property, and writing it before the name check would compare against the wrong
// name.
TEST_F(TextGet, ResultMayBeOneOfTheArguments) {
    // The result is written once, after the reply has been read, so reading a property into
    // the very text that names it works.
    host.answer("TG '1' 'alm_1' 'value'", "value=5");
    vrix_string property = "value";
    helper.textGet(property, "1", "alm_1", property);
    EXPECT_EQ(std::string(static_cast<const char*>(property)), "5");
    EXPECT_TRUE(debug.lines.empty());
}

TEST_F(TextGet, LongRepliesAreReadWhole) {
    const std::string value(5000, 'x');
    host.answer("TG '1' 'alm_1' 'text'", "text=" + value);
    vrix_string out;
    helper.textGet("text", "1", "alm_1", out);
    EXPECT_EQ(std::string(static_cast<const char*>(out)), value);
}

// A host that reads the caller's result text at each of its calls: when the command arrives
// and when the reply comes back.
class watching_host final : public vrix_client_callback {
public:
    // Keeps a reference to the watched text, not a copy, so that later changes are seen. The text
    // must therefore outlive this host.
    watching_host(const char* replyText, const vrix_string& watched)
        : replyText_(replyText), watched_(watched) {}

    // Answers "TG" only; the "AS" of the helper's end gets no reply and is not recorded.
    void* callback(void* data, int32_t reason) override {
        if (reason == CB_COMMAND && std::strncmp(static_cast<const char*>(data), "TG ", 3) != 0) {
            return nullptr;
        }
        // Copies the text as it stands during the call; by the time the test looks, textGet has
        // already written its result.
        seen.push_back((reason == CB_COMMAND ? "command: " : "release: ") +
                       std::string(static_cast<const char*>(watched_)));
        if (reason == CB_RELEASE) {
            // The reply was allocated with malloc below and comes back through the same callback,
            // so this host both allocates and frees it.
            std::free(data);
            return nullptr;
        }
        // One byte more than the length, so that the terminating zero is copied too.
        const std::size_t size = std::strlen(replyText_) + 1;
        void* reply = std::malloc(size);
        std::memcpy(reply, replyText_, size);
        return reply;
    }

    std::vector<std::string> seen;

private:
    const char* replyText_;
    const vrix_string& watched_;
};

// Covers the three ways a read can end: a matching name, "all", and a mismatch. In each, the old
// text must survive until the reply has been released.
TEST(TextGetOrder, TheResultIsWrittenOnlyAfterTheReplyIsHandedBack) {
    const struct {
        const char* property;
        const char* reply;
        const char* result;
    } cases[] = {
        {"value", "value=3", "3"},
        {"all", "value=3", "value=3"},
        {"value", "alarm=3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " read as " + c.reply);
        debug_line_catcher debug;
        vrix_string out = "stale";
        // The order of declaration matters: the helper goes first and still calls the host, which
        // in turn refers to the text declared above it.
        watching_host host(c.reply, out);
        relay_panel helper(&host, false);
        helper.textGet(c.property, "1", "alm_1", out);
        EXPECT_EQ(std::string(static_cast<const char*>(out)), c.result);
        // Not cleared before the command is sent, and still as it was when the reply goes back.
        EXPECT_EQ(host.seen, (std::vector<std::string>{"command: stale", "release: stale"}));
    }
}

// The old text must be replaced by the empty one even though nothing was read, and no mismatch
// line may appear, since there was no reply to compare.
TEST(TextGetWithoutHost, GivesTheEmptyTextAndWritesNothing) {
    debug_line_catcher debug;
    relay_panel helper(nullptr, false);
    vrix_string out = "stale";
    helper.textGet("value", "1", "alm_1", out);
    EXPECT_EQ(out.length(), 0u);
    helper.textGet("all", "1", "alm_1", out);
    EXPECT_EQ(out.length(), 0u);
    EXPECT_TRUE(debug.lines.empty());
}

}  // namespace
}  // namespace vrix_test
