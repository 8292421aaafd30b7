// The quoted reply tokenizer: fields, quotes, empty tokens and the 32-token limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decodeVRIXString.h"
#include "dottedCommandRecord.h"

namespace {

std::vector<std::string> tokensOf(const decodeVRIXString& decoded) {
    return std::vector<std::string>(decoded.tokens, decoded.tokens + decoded.count);
}

// `count` decimal numbers 1, 2, ... joined by single spaces.
std::string numberList(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += (i > 1 ? " " : "") + std::to_string(i);
    return text;
}

std::vector<std::string> numbers(int count) {
    std::vector<std::string> result;
    for (int i = 1; i <= count; ++i) result.push_back(std::to_string(i));
    return result;
}

// Tokens below `count` point into the decoder's copy; every other slot at the shared empty
// text.
void expectSlots(const decodeVRIXString& decoded, std::size_t length) {
    for (int i = 0; i < decodeVRIXString::maxTokens; ++i) {
        const char* token = decoded.tokens[i];
        ASSERT_NE(token, nullptr) << "slot " << i;
        if (i < decoded.count) {
            EXPECT_TRUE(token >= decoded.buffer && token <= decoded.buffer + length) << "token " << i;
        } else {
            EXPECT_EQ(token, vrix_shared_empty_text) << "slot " << i;
        }
    }
}

TEST(DecodeVRIXString, SplitsAtSpacesAndQuotes) {
    std::vector<std::string> thirtyTwo = numbers(32);
    std::vector<std::string> quotedAfter32 = numbers(31);
    quotedAfter32.push_back("32");
    const struct {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"12 0", {"12", "0"}},
        {"12 '0'", {"12", "0"}},
        {"'12' '0'", {"", "12", "0"}},
        {"  12", {"", "12"}},
        {"   ", {""}},
        {"a ", {"a"}},
        {"a  b", {"a", "b"}},
        {"a '' b", {"a", "", "b"}},
        {"''", {"", ""}},
        {"'a b' c", {"", "a b", "c"}},
        {"'abc", {"", "abc"}},
        {"'a'b", {"", "a", "b"}},
        {"x''", {"x", ""}},
        {"ab'cd ef'gh", {"ab", "cd ef", "gh"}},
        {"' a '", {"", " a "}},
        {"12 'J8 SDI Router' 3", {"12", "J8 SDI Router", "3"}},
        {"a\tb c", {"a\tb", "c"}},               // a tab is an ordinary character
        {"\"a b\"", {"\"a", "b\""}},             // so is the double quote
        {"a\nb", {"a\nb"}},
        {numberList(32), thirtyTwo},
        {numberList(33), thirtyTwo},
        {numberList(100), thirtyTwo},
        {numberList(32) + " 'x y'", quotedAfter32},
        {numberList(32) + "''", quotedAfter32},  // the empty quoted field would be token 33
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text: [" + c.text + "]");
        const decodeVRIXString decoded(c.text.c_str(), '\'');
        EXPECT_EQ(tokensOf(decoded), c.tokens);
        EXPECT_EQ(decoded.count, static_cast<int32_t>(c.tokens.size()));
        EXPECT_EQ(decoded.quote, '\'');
        ASSERT_NE(decoded.buffer, nullptr);
        EXPECT_NE(decoded.buffer, c.text.c_str()) << "the decoder works on its own copy";
        expectSlots(decoded, c.text.size());
    }
}

TEST(DecodeVRIXString, OnlyTheGivenQuoteCharacterIsSpecial) {
    const decodeVRIXString decoded("\"a b\" 'c d'", '"');
    EXPECT_EQ(tokensOf(decoded), (std::vector<std::string>{"", "a b", "'c", "d'"}));
    EXPECT_EQ(decoded.quote, '"');
}

TEST(DecodeVRIXString, NullOrEmptyTextHasNoTokenAndNoBuffer) {
    const char* const texts[] = {nullptr, ""};
    for (const char* t : texts) {
        SCOPED_TRACE(t == nullptr ? "null" : "empty");
        const decodeVRIXString decoded(t, '\'');
        EXPECT_EQ(decoded.count, 0);
        EXPECT_EQ(decoded.buffer, nullptr);
        EXPECT_EQ(decoded.quote, '\'');
        expectSlots(decoded, 0);
    }
}

TEST(DecodeVRIXString, TheDecodedTextIsLeftAlone) {
    char reply[] = "12 '0'";
    const decodeVRIXString decoded(reply, '\'');
    EXPECT_STREQ(reply, "12 '0'");
    reply[0] = 'X';  // tokens point into the decoder's copy, not into the reply
    EXPECT_STREQ(decoded.tokens[0], "12");
}

}  // namespace
