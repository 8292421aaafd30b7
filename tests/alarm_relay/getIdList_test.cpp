// getIdList through the recording host: the command text, the list from the reply and the
// hand-back of every reply.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recording_host.h"
#include "relay_test_support.h"

namespace vrix_test {
namespace {

// Calls getIdList on a panel whose host answers with scripted texts, then checks the ids, the
// command sent and the release of the reply. The helper below copies the list into plain strings
// so that it can be compared with the expected ids. The fixture leaves the alarm relay off, since
// getIdList does not depend on it.
std::vector<std::string> items(vrix_stringlist& list) {
    std::vector<std::string> texts;
    for (vrix_stringlistIterator i = list.begin(); i != list.end(); ++i) {
        texts.emplace_back(static_cast<const char*>(*i));
    }
    return texts;
}

class GetIdList : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(host.problems(true), std::vector<std::string>{}); }

    // Has to outlive the helper, which sends a last command to the host when it is destroyed.
    recording_host host;
    relay_panel helper{&host, false};
};

// Commas alone separate ids: "," gives two empty ids, but "" gives none. Spaces stay part of the
// id, and "not_alm" is kept because the reply is not checked against the prefix.
TEST_F(GetIdList, ListsTheIdsInTheHostsOrder) {
    const struct {
        std::optional<std::string> reply;
        std::vector<std::string> ids;
    } cases[] = {
        {"alm_2,alm_10,alm_1", {"alm_2", "alm_10", "alm_1"}},
        {"alm_1", {"alm_1"}},
        {"", {}},
        {"alm_1,,alm_2", {"alm_1", "", "alm_2"}},
        {",", {"", ""}},
        {" alm_1 , alm_2", {" alm_1 ", " alm_2"}},
        {"not_alm,alm_1", {"not_alm", "alm_1"}},
        {std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply ? "reply '" + *c.reply + "'" : std::string("no reply"));
        host.clearAnswers();
        if (c.reply) {
            host.answer("XI '1' 'alm_'", *c.reply);
        } else {
            host.silence("XI '1' 'alm_'");
        }
        // The release count keeps growing over the cases, so each case compares the difference.
        const std::size_t releasedBefore = host.repliesReleased();

        vrix_stringlist list = helper.getIdList("1", "alm_");

        EXPECT_EQ(items(list), c.ids);
        EXPECT_EQ(host.takeCommands(), std::vector<std::string>{"XI '1' 'alm_'"});
        EXPECT_EQ(host.repliesReleased() - releasedBefore, c.reply ? 1u : 0u);
        EXPECT_EQ(host.repliesHeld(), 0u);
        EXPECT_EQ(host.nullReleases(), 0u);
    }
}

// Quotes are not escaped either: "it's" goes out with its apostrophe inside the quoted text.
TEST_F(GetIdList, PutsPanelAndPrefixInAsTheyAre) {
    helper.getIdList("2", "btn");
    helper.getIdList("", "");
    // A placeholder inside the panel or the prefix is not filled again.
    helper.getIdList("%2", "x");
    helper.getIdList("1", "%1%2");
    helper.getIdList("a b", "it's");
    EXPECT_EQ(host.takeCommands(), (std::vector<std::string>{
                                       "XI '2' 'btn'",
                                       "XI '' ''",
                                       "XI '%2' 'x'",
                                       "XI '1' '%1%2'",
                                       "XI 'a b' 'it's'",
                                   }));
}

// The reply is 3891 characters long, so a short fixed buffer would cut it.
TEST_F(GetIdList, ManyIds) {
    std::string reply;
    std::vector<std::string> ids;
    for (int i = 1; i <= 500; ++i) {
        ids.push_back("alm_" + std::to_string(i));
        reply += (i > 1 ? "," : "") + ids.back();
    }
    host.answer("XI '1' 'alm_'", reply);
    vrix_stringlist list = helper.getIdList("1", "alm_");
    EXPECT_EQ(items(list), ids);
}

// Without a host no command can be answered, and the result is an empty list as for a missing
// reply.
TEST(GetIdListWithoutHost, GivesAnEmptyList) {
    relay_panel helper(nullptr, false);
    vrix_stringlist list = helper.getIdList("1", "alm_");
    EXPECT_EQ(list.count(), 0u);
}

}  // namespace
}  // namespace vrix_test
