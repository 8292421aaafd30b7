// The protocol ledger: each fresh reply handed back exactly once, kept texts never, and every
// breach worded with the command and the moment that caused it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/ledger.h"
#include "model/message_text.h"

namespace vrix_host {
namespace {

TEST(ledger, a_fresh_reply_holds_its_text_and_is_handed_back_once) {
    ledger l;
    void* reply = l.fresh_reply("CAM 1", "RN 11 0 1", "during load");
    EXPECT_STREQ(static_cast<const char*>(reply), "CAM 1");
    EXPECT_EQ(l.replies_held(), 1u);
    EXPECT_EQ(l.hand_back(reply, "during load"), "RN 11 0 1");
    EXPECT_EQ(l.replies_held(), 0u);
    EXPECT_TRUE(l.clean());
    l.script_unloaded();
    EXPECT_TRUE(l.clean());
    EXPECT_EQ(l.replies_given(), 1u);
    EXPECT_EQ(l.replies_handed_back(), 1u);
}

TEST(ledger, null_hand_backs_are_counted_and_harmless) {
    ledger l;
    EXPECT_EQ(l.hand_back(nullptr, "x"), "");
    EXPECT_EQ(l.hand_back(nullptr, "x"), "");
    EXPECT_EQ(l.null_hand_backs(), 2u);
    EXPECT_TRUE(l.clean());
}

TEST(ledger, breaches_name_the_buffer_the_command_and_the_moment) {
    ledger l;
    void* reply = l.fresh_reply("S1", "RN 7 0 1", "during control event 1/send");
    l.hand_back(reply, "during control event 1/send, after 'RN 7 0 1'");
    l.hand_back(reply, "during control event 1/send, after 'RN 7 0 1'");
    char foreign[4] = "abc";
    l.hand_back(foreign, "during timer 1 tick at 1000 ms");
    const char* kept = l.kept_reply("OK", "PI '1' 'x.vrix_ui'");
    l.hand_back(kept, "during load, after 'PI '1' 'x.vrix_ui''");
    l.fresh_reply("1 0", "SD 'J8 SDI Router'", "during load");
    l.command_after_close("CD '1' 'Take'", "during unload");
    l.script_unloaded();

    ASSERT_EQ(l.breaches().size(), 5u);
    EXPECT_EQ(l.breaches()[0],
              "the script handed back the reply to 'RN 7 0 1' a second time (during control event 1/send, after 'RN 7 0 1')");
    EXPECT_EQ(l.breaches()[1], "the script handed back " + address_text(foreign) +
                                   ", which the host never gave it (during timer 1 tick at 1000 ms)");
    EXPECT_EQ(l.breaches()[2],
              "the script handed back the reply to 'PI '1' 'x.vrix_ui'', a text the host keeps: a reply the "
              "script only tests for null is never handed back (during load, after 'PI '1' 'x.vrix_ui'')");
    EXPECT_EQ(l.breaches()[3], "the script sent 'CD '1' 'Take'' after 'AS' (during unload)");
    EXPECT_EQ(l.breaches()[4],
              "the script still held the reply to 'SD 'J8 SDI Router'' (given during load) when it was unloaded");
}

TEST(ledger, a_second_hand_back_is_recognised_even_after_many_other_replies) {
    // Handed-back buffers are not freed at once, so a new reply cannot take the address of an
    // old one and make its second hand-back look like a first.
    ledger l;
    void* first = l.fresh_reply("x", "RN 1 0 1", "a");
    l.hand_back(first, "a");
    for (int i = 0; i < 1000; ++i) l.hand_back(l.fresh_reply("y", "RN 1 0 2", "b"), "b");
    l.hand_back(first, "c");
    ASSERT_EQ(l.breaches().size(), 1u);
    EXPECT_NE(l.breaches()[0].find("'RN 1 0 1' a second time"), std::string::npos);
}

TEST(ledger, it_knows_the_buffers_it_gave) {
    ledger l;
    void* reply = l.fresh_reply("x", "RN 1 0 1", "a");
    const char* kept = l.kept_reply("OK", "PS '1' 'f'");
    char other = 0;
    EXPECT_TRUE(l.gave(reply));
    EXPECT_TRUE(l.gave(kept));
    EXPECT_FALSE(l.gave(&other));
    EXPECT_FALSE(l.gave(nullptr));
    l.hand_back(reply, "a");
}

TEST(ledger, a_forgotten_reply_is_unknown_until_its_buffer_is_given_again) {
    // Enough hand-backs that the older half of them is forgotten, their buffers kept for new
    // replies.
    ledger l;
    std::vector<void*> given;
    for (std::size_t i = 0; i <= ledger::keptReleased; ++i) {
        given.push_back(l.fresh_reply("x", "RN 1 0 " + std::to_string(i), "a"));
        l.hand_back(given.back(), "a");
    }
    const std::vector<void*> forgotten(given.begin(), given.begin() + ledger::keptReleased / 2);
    EXPECT_FALSE(l.gave(forgotten.front()));
    EXPECT_TRUE(l.gave(given.back()));
    EXPECT_EQ(l.hand_back(forgotten.front(), "b"), "");
    ASSERT_EQ(l.breaches().size(), 1u);
    EXPECT_NE(l.breaches()[0].find("which the host never gave it (b)"), std::string::npos);

    // A new reply takes a forgotten buffer: it is known again, as the reply to its new command.
    void* again = l.fresh_reply("y", "SD 'J8 SDI Router'", "c");
    EXPECT_NE(std::find(forgotten.begin(), forgotten.end(), again), forgotten.end());
    EXPECT_TRUE(l.gave(again));
    EXPECT_EQ(l.hand_back(again, "c"), "SD 'J8 SDI Router'");
    EXPECT_EQ(l.breaches().size(), 1u);
    EXPECT_EQ(l.hand_back(again, "d"), "SD 'J8 SDI Router'");
    ASSERT_EQ(l.breaches().size(), 2u);
    EXPECT_NE(l.breaches()[1].find("'SD 'J8 SDI Router'' a second time (d)"), std::string::npos);
    EXPECT_EQ(l.replies_held(), 0u);
}

}  // namespace
}  // namespace vrix_host
