// The quoted reply tokenizer: fields, quotes, empty tokens and the 32-token limit.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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

// The tokens of `text` by the rules taken one character at a time, as a reference: outside
// quotes a quote or a space ends a field, inside quotes only the quote does; a token starts at
// the first character, at an ordinary character behind a delimiter, and at a quote right
// behind an opening one; a 33rd token ends the walk.
std::vector<std::string> walkedTokens(const std::string& text, char quote) {
    std::vector<std::string> tokens;
    if (text.empty()) return tokens;
    std::vector<bool> terminator(text.size(), false);
    std::vector<std::size_t> starts{0};
    bool inside = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool afterTerminator = i > 0 && terminator[i - 1];
        bool startsHere = false;
        if (!inside && c == quote) {
            terminator[i] = true;
            inside = true;
        } else if (!inside && c == ' ') {
            terminator[i] = true;
        } else if (inside && c == quote) {
            terminator[i] = true;
            inside = false;
            startsHere = afterTerminator;
        } else {
            startsHere = afterTerminator;
        }
        if (!startsHere) continue;
        if (starts.size() == decodeVRIXString::maxTokens) break;
        starts.push_back(i);
    }
    for (const std::size_t start : starts) {
        std::size_t end = start;
        while (end < text.size() && !terminator[end]) ++end;
        tokens.push_back(text.substr(start, end - start));
    }
    return tokens;
}

// Every text of up to six characters over a space, the quote and two ordinary characters, and
// long texts in which fields and delimiters fall at every place of an eight-character word.
TEST(DecodeVRIXString, AgreesWithTheRulesTakenCharacterByCharacter) {
    for (const char quote : {'\'', '"', ' '}) {
        const std::string alphabet = {' ', quote, 'a', '\t'};
        std::vector<std::string> texts;
        for (std::size_t length = 1; length <= 6; ++length) {
            std::size_t combinations = 1;
            for (std::size_t i = 0; i < length; ++i) combinations *= alphabet.size();
            for (std::size_t n = 0; n < combinations; ++n) {
                std::string text;
                for (std::size_t rest = n, i = 0; i < length; ++i, rest /= alphabet.size()) {
                    text += alphabet[rest % alphabet.size()];
                }
                texts.push_back(text);
            }
        }
        uint32_t seed = 12345;
        for (int i = 0; i < 500; ++i) {
            std::string text;
            const std::size_t length = 1 + i % 90;
            for (std::size_t j = 0; j < length; ++j) {
                seed = seed * 1103515245u + 12345u;
                const uint32_t pick = (seed >> 16) % 16;
                text += pick == 0 ? quote : pick <= 2 ? ' ' : static_cast<char>('a' + pick);
            }
            texts.push_back(text);
        }
        for (const std::string& text : texts) {
            const decodeVRIXString decoded(text.c_str(), quote);
            ASSERT_EQ(tokensOf(decoded), walkedTokens(text, quote))
                << "text [" << text << "], quote [" << quote << "]";
            expectSlots(decoded, text.size());
        }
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
