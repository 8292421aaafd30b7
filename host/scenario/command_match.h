// Matching the commands a script sent against what a scenario expects: a command text exactly,
// a "like" pattern in which '*' stands for any run of characters, and in a list of commands
// "..." for any run of commands. Both wildcards are matched with the greedy algorithm, which
// on a mismatch goes back only to the last wildcard, so that a match costs at most the product
// of the two lengths, however many wildcards there are.
//
// When an "expect commands" list does not match, `commands_diff` lines up the expected lines
// against the sent commands, in the form of the scenario language, so that its lines can be
// pasted back into a scenario.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vrix_host::scenario {

// A command text to look for: exactly this text, a pattern in which '*' stands for any run of
// characters ("like"), or, in a list of commands, "..." for any run of commands.
struct command_pattern {
    enum class kind { exact, like, any };
    kind how = kind::exact;
    std::string text;

    // For `any`, every command matches.
    bool matches(std::string_view command) const;
};

// The greedy wildcard match of a text of `text_size` elements against a pattern of
// `pattern_size` elements: `is_wildcard(p)` tells whether pattern element p stands for any run
// of text elements (none included), `matches(p, t)` whether the other pattern element p
// matches text element t. Calls `matches` at most (text_size + 1) * pattern_size times.
template <class IsWildcard, class Matches>
bool wildcard_match(std::size_t pattern_size, std::size_t text_size, IsWildcard is_wildcard, Matches matches) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t wildcard = none;  // the last wildcard passed
    std::size_t resume = 0;       // where the text after it was tried from
    while (t < text_size) {
        if (p < pattern_size && is_wildcard(p)) {
            wildcard = p++;
            resume = t;
        } else if (p < pattern_size && matches(p, t)) {
            ++p;
            ++t;
        } else if (wildcard != none) {
            // Let the last wildcard take one element more and try the rest from there.
            p = wildcard + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern_size && is_wildcard(p)) ++p;
    return p == pattern_size;
}

// Whether `text` matches `pattern`, in which '*' stands for any run of characters.
bool like_matches(std::string_view pattern, std::string_view text);

// Whether `sent` is exactly `wanted`, in order, "..." standing for any run of commands.
bool commands_match(const std::vector<command_pattern>& wanted, const std::vector<std::string>& sent);

// `text` as a quoted text of the scenario language: in double quotes, with \" \\ \n \t.
// Other control characters have no form there; `representable` tells whether there were none.
std::string scenario_quoted(std::string_view text, bool* representable = nullptr);

// A pattern as a line of an "expect commands" block: "TEXT", like "PATTERN" or "...".
std::string scenario_form(const command_pattern& pattern);

// The lines of the difference between `wanted` and `sent`, in order, each a line of an
// "expect commands" block after a two-character mark: "  " for a line that matched (a "..."
// with how many commands it stood for, in a comment), "- " for an expected line that was not
// sent, "+ " for a sent command that was not expected. A sent command with characters the
// language cannot write is shown as a "like" pattern with '*' for them. The alignment is the
// one with the fewest marked lines; for very long lists it falls back to listing every
// expected line and every sent command that do not match in order at the start and the end.
std::vector<std::string> commands_diff(const std::vector<command_pattern>& wanted, const std::vector<std::string>& sent);

}  // namespace vrix_host::scenario
