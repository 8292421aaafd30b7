// The device lookup through the recording host: the numbers read from the reply, the outputs
// on every path, and the hand-back of the reply.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "recording_host.h"
#include "test_panel.h"

namespace vrix_test {
namespace {

class GetDevice : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(host.problems(true), std::vector<std::string>{}); }

    recording_host host;
    test_panel panel{&host, ""};
};

TEST_F(GetDevice, ReadsTheNumbersAtTheStartOfTheFirstTwoTokens) {
    const struct {
        std::optional<std::string> reply;  // nullopt: the host gives no reply
        bool result;
        int32_t first;
        int32_t second;
    } cases[] = {
        {"12 0", true, 12, 0},
        {"12", true, 12, 0},                 // slot 1 is the empty text
        {"12 7 99", true, 12, 7},
        {" 12 5", true, 0, 12},              // token 0 is empty
        {"'12' '0'", true, 0, 12},
        {"'J8 SDI Router' 4", true, 0, 0},   // token 1 is the name
        {"", true, 0, 0},
        {"-5 +7", true, -5, 7},
        {"12abc 3x", true, 12, 3},
        {"abc 4", true, 0, 4},
        {"\t42 7", true, 42, 7},             // a tab is part of the token, skipped as white space
        {"x ' 42'", true, 0, 42},
        {"+ -", true, 0, 0},
        {"-0 00012", true, 0, 12},
        {"2147483647 -2147483648", true, INT32_MAX, INT32_MIN},
        {"99999999999 -99999999999", true, INT32_MAX, INT32_MIN},
        {std::nullopt, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply ? "reply [" + *c.reply + "]" : "no reply");
        host.clearAnswers();
        if (c.reply) {
            host.answer("SD 'J8 SDI Router'", *c.reply);
        } else {
            host.silence("SD 'J8 SDI Router'");
        }
        const std::size_t releasedBefore = host.repliesReleased();
        const std::size_t nullBefore = host.nullReleases();
        int32_t first = 77;
        int32_t second = 77;

        EXPECT_EQ(panel.getDevice("J8 SDI Router", &first, &second), c.result);

        EXPECT_EQ(host.takeCommands(), std::vector<std::string>{"SD 'J8 SDI Router'"});
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        // A reply goes back once; no reply sends no hand-back at all.
        EXPECT_EQ(host.repliesReleased() - releasedBefore, c.reply ? 1u : 0u);
        EXPECT_EQ(host.nullReleases(), nullBefore);
        EXPECT_EQ(host.repliesHeld(), 0u);
    }
}

TEST_F(GetDevice, WithoutOutputsTheLookupIsStillSentAndTheReplyHandedBack) {
    host.answer("SD 'J8 Package XPTS'", "4 1");
    EXPECT_TRUE(panel.getDevice("J8 Package XPTS", nullptr, nullptr));
    int32_t first = 77;
    EXPECT_TRUE(panel.getDevice("J8 Package XPTS", &first, nullptr));
    EXPECT_EQ(first, 4);
    int32_t second = 77;
    EXPECT_TRUE(panel.getDevice("J8 Package XPTS", nullptr, &second));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(host.takeCommands(), std::vector<std::string>(3, "SD 'J8 Package XPTS'"));
    EXPECT_EQ(host.repliesReleased(), 3u);
}

TEST(GetDeviceWithoutHost, SetsBothOutputsToZeroAndFails) {
    test_panel panel{nullptr, ""};
    int32_t first = 77;
    int32_t second = 77;
    EXPECT_FALSE(panel.getDevice("J8 SDI Router", &first, &second));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(panel.getDevice("J8 SDI Router", nullptr, nullptr));
}

}  // namespace
}  // namespace vrix_test
