// Matching sent commands against expectations: '*' patterns and "..." runs give the right
// answer (checked against a plain backtracking matcher on many small cases) in at most
// quadratic work however many wildcards there are, and a failed list shows a diff whose lines
// are lines of the scenario language.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scenario/command_match.h"
#include "scenario/scenario_parser.h"

namespace vrix_host::scenario {
namespace {

using kind = command_pattern::kind;

command_pattern exact(std::string text) { return {kind::exact, std::move(text)}; }
command_pattern like(std::string text) { return {kind::like, std::move(text)}; }
const command_pattern any{kind::any, {}};

// The obvious backtracking matcher, exponential in the number of wildcards: fine for the
// short cases it checks the real one against.
template <class IsWildcard, class Matches>
bool backtracking(std::size_t p, std::size_t pn, std::size_t t, std::size_t tn, IsWildcard w, Matches m) {
    // The pattern is used up, so the answer is yes only if the text is used up too: "a" against
    // "ab" ends here with t = 1 and tn = 2 and fails.
    if (p == pn) return t == tn;
    if (w(p)) {
        // k runs up to and including tn, so a wildcard may take nothing (k = t) or all that is
        // left (k = tn). Stopping short of tn would make "*" fail against the empty text.
        for (std::size_t k = t; k <= tn; ++k) {
            if (backtracking(p + 1, pn, k, tn, w, m)) return true;
        }
        return false;
    }
    // The order of the tests matters: t < tn keeps m from being asked about an element past the
    // end of the text.
    return t < tn && m(p, t) && backtracking(p + 1, pn, t + 1, tn, w, m);
}

// Each case goes through the free function and through matches() of a like pattern, which must
// agree. A case such as "*aab" on "aaaab" needs a second try: "aa" already fits at the start, but
// the star has to end up with the first two letters.
TEST(command_match, like_patterns) {
    const struct {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"", "", true},           {"", "a", false},          {"*", "", true},
        {"*", "anything", true},  {"**", "", true},          {"a", "a", true},
        {"a", "ab", false},       {"ab", "a", false},        {"a*", "a", true},
        {"*a", "ba", true},       {"*a", "ab", false},       {"a*b*c", "aXbYc", true},
        {"a*b*c", "abc", true},   {"a*b*c", "acb", false},   {"*b*b*", "abab", true},
        {"*aab", "aaaab", true},  {"*ab*ab", "abab", true},  {"*ab*ab", "abaab", true},
        {"a*a*a", "aa", false},   {"RN * 0 *", "RN 21 0 3", true},
        {"PI '1' '*/J8_xy.vrix_ui'", "PI '1' '/opt/panels/J8_xy.vrix_ui'", true},
        {"PI '1' '*/J8_xy.vrix_ui'", "PI '1' 'J8_xy.vrix_ui'", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(like_matches(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
        EXPECT_EQ(like(c.pattern).matches(c.text), c.matches) << c.pattern << " ~ " << c.text;
    }
}

// The fixed seed brings a failing round back on the next run with the same standard library. Short
// words over two letters keep the slow matcher cheap and make partial matches frequent, which is
// where a greedy matcher can go wrong.
TEST(command_match, the_greedy_match_agrees_with_backtracking) {
    std::mt19937 random(7);
    auto word = [&](const char* alphabet, std::size_t longest) {
        std::string out(std::uniform_int_distribution<std::size_t>(0, longest)(random), ' ');
        // The distribution includes its upper bound, hence the - 1: without it the terminating
        // zero of the alphabet could be drawn.
        for (char& c : out) c = alphabet[std::uniform_int_distribution<std::size_t>(0, std::strlen(alphabet) - 1)(random)];
        return out;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string pattern = word("ab*", 7);
        const std::string text = word("ab", 8);
        const bool expected = backtracking(
            0, pattern.size(), 0, text.size(), [&](std::size_t p) { return pattern[p] == '*'; },
            [&](std::size_t p, std::size_t t) { return pattern[p] == text[t]; });
        ASSERT_EQ(like_matches(pattern, text), expected) << pattern << " ~ " << text;

        // The same over lists: "a" and "b" exact, "*" a "...", "?" like "*".
        std::vector<command_pattern> wanted;
        for (char c : word("ab*?", 6)) {
            // like("*") takes exactly one command whatever its text, while any takes a run of none
            // or more. Against two sent commands a lone "?" must therefore fail and a lone "*"
            // must match.
            wanted.push_back(c == '*' ? any : c == '?' ? like("*") : exact(std::string(1, c)));
        }
        std::vector<std::string> sent;
        for (char c : word("ab", 7)) sent.emplace_back(1, c);
        // matches() is asked only of entries that are not runs, because backtracking looks for the
        // wildcard first.
        const bool listed = backtracking(
            0, wanted.size(), 0, sent.size(), [&](std::size_t p) { return wanted[p].how == kind::any; },
            [&](std::size_t p, std::size_t t) { return wanted[p].matches(sent[t]); });
        ASSERT_EQ(commands_match(wanted, sent), listed) << round;
    }
}

// Work is counted in comparisons, not in time, so the result does not depend on the machine. With
// 41 pattern characters and 200 of text the bound is 201 * 41 = 8241 calls.
TEST(command_match, many_wildcards_cost_at_most_the_product_of_the_lengths) {
    // Stars before a letter that never comes: backtracking tries every way to split the text.
    const std::string pattern = std::string(40, '*') + "Z";
    const std::string text(200, 'a');
    std::size_t calls = 0;
    const bool matched = wildcard_match(
        pattern.size(), text.size(), [&](std::size_t p) { return pattern[p] == '*'; },
        [&](std::size_t p, std::size_t t) {
            ++calls;
            return pattern[p] == text[t];
        });
    EXPECT_FALSE(matched);
    EXPECT_LE(calls, (text.size() + 1) * pattern.size());
    EXPECT_FALSE(like_matches("************Z", "TP 'text=CAM 1' '1' 'VidTally' and a long tail of text"));
    EXPECT_TRUE(like_matches(std::string(500, '*') + "y'", "TP 'text=x' '1' 'y'"));

    // Two dozen "..." lines and a command that was not sent.
    std::vector<command_pattern> wanted;
    // Every "ET 1" entry fits every sent command and only the last entry rules the list out, so a
    // matcher that tried each way to share out the 60 commands would practically never finish.
    for (int k = 0; k < 24; ++k) {
        wanted.push_back(any);
        wanted.push_back(exact("ET 1"));
    }
    wanted.push_back(exact("never sent"));
    std::vector<std::string> sent(60, "ET 1");
    EXPECT_FALSE(commands_match(wanted, sent));
    // Without the missing command, the 24 exact entries take 24 of the 60 sent ones and the runs
    // absorb the other 36.
    wanted.pop_back();
    EXPECT_TRUE(commands_match(wanted, sent));
}

TEST(command_match, scenario_forms_of_texts_and_patterns) {
    EXPECT_EQ(scenario_form(exact("TP 'text=a \"b\" \\ c' '1' 'L'")), "\"TP 'text=a \\\"b\\\" \\\\ c' '1' 'L'\"");
    EXPECT_EQ(scenario_form(exact("TP 'text=two\nlines\tand a tab' '1' 'L'")),
              "\"TP 'text=two\\nlines\\tand a tab' '1' 'L'\"");
    // No form for other control characters: a pattern with '*' in their place.
    EXPECT_EQ(scenario_form(exact("TP 'text=\x01\x7f' '1' 'L'")), "like \"TP 'text=**' '1' 'L'\"");
    EXPECT_EQ(scenario_form(like("RN * 0 *")), "like \"RN * 0 *\"");
    EXPECT_EQ(scenario_form(any), "...");
}

TEST(command_match, the_diff_lines_up_expected_against_sent) {
    // Two spaces mark a line that matched, "- " one expected but not sent, "+ " one sent but not
    // expected. A like line also shows the command it took, and a run how many it took. For A, B
    // against B, A only one command can be kept in order: B stays, and A appears both as missing
    // and as extra.
    const struct {
        std::vector<command_pattern> wanted;
        std::vector<std::string> sent;
        std::vector<std::string> diff;
    } cases[] = {
        {{}, {"ET 1"}, {"+ \"ET 1\""}},
        {{exact("ET 1")}, {}, {"- \"ET 1\""}},
        {{exact("ET 1"), exact("CD '1' 'Take'"), exact("CE '1' 'Undo'")},
         {"ET 1", "CE '1' 'Take'", "CE '1' 'Undo'"},
         {"  \"ET 1\"", "- \"CD '1' 'Take'\"", "+ \"CE '1' 'Take'\"", "  \"CE '1' 'Undo'\""}},
        {{like("RN * 0 *"), any, exact("AS")},
         {"RN 21 0 3", "TP 'text=a' '1' 'L'", "TP 'text=b' '1' 'L'", "ET 1"},
         {"  like \"RN * 0 *\"   # \"RN 21 0 3\"", "  ...   # 3 command(s)", "- \"AS\""}},
        {{any, exact("B"), any}, {"A", "C"}, {"  ...   # 2 command(s)", "- \"B\"", "  ...   # none"}},
        {{exact("A"), exact("B")}, {"B", "A"}, {"- \"A\"", "  \"B\"", "+ \"A\""}},
        {{exact("A")}, {"A\x02"}, {"- \"A\"", "+ like \"A*\""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commands_diff(c.wanted, c.sent), c.diff);
        EXPECT_FALSE(commands_match(c.wanted, c.sent));
    }
}

TEST(command_match, diff_lines_read_back_as_the_lines_they_show) {
    // The marks off, the lines of a diff are an "expect commands" block that expects what was
    // sent, when every line that was expected but not sent is dropped.
    const std::vector<command_pattern> wanted = {exact("ET 1"), like("RN * 0 *"), any, exact("never")};
    const std::vector<std::string> sent = {"ET 1", "RN 11 0 \"7\"", "TP 'text=a\\b\nc' '1' 'L'", "TP '\x1b' '1' 'L'"};
    std::string block = "expect commands\n";
    for (const std::string& line : commands_diff(wanted, sent)) {
        // Searching from position 0 makes this a prefix test, and substr(2) takes off the
        // two-character mark. Notes such as "# 2 command(s)" stay on the line, so the parser has
        // to cope with them.
        if (line.rfind("- ", 0) != 0) block += line.substr(2) + "\n";
    }
    block += "end\n";
    const scenario_file read = parse_scenario(block, "diff.scenario", ".");
    ASSERT_EQ(read.steps.size(), 1u);
    // std::get throws if the step holds another kind, so a block read as something else fails here
    // too.
    const auto& commands = std::get<expect_commands>(read.steps[0].what).commands;
    EXPECT_TRUE(commands_match(commands, sent)) << block;
}

TEST(command_match, very_long_lists_are_listed_rather_than_aligned) {
    std::vector<command_pattern> wanted;
    std::vector<std::string> sent;
    for (int k = 0; k < 3000; ++k) {
        wanted.push_back(exact("W " + std::to_string(k)));
        sent.push_back("S " + std::to_string(k));
    }
    wanted.insert(wanted.begin(), exact("same"));
    sent.insert(sent.begin(), "same");
    const std::vector<std::string> diff = commands_diff(wanted, sent);
    // The shared first command is still matched up; after it come all 3000 expected lines and then
    // all 3000 sent ones, not interleaved. The first sent line is therefore at index 1 + 3000 =
    // 3001.
    ASSERT_EQ(diff.size(), 1u + 3000u + 3000u);
    EXPECT_EQ(diff[0], "  \"same\"");
    EXPECT_EQ(diff[1], "- \"W 0\"");
    EXPECT_EQ(diff[3001], "+ \"S 0\"");
}

}  // namespace
}  // namespace vrix_host::scenario
