/*
 * Decides whether sent commands meet a scenario's expectations and, when they do not, words the
 * difference. Characters of a text and commands of a list go through the same wildcard_match(),
 * with different tests for the elements. The diff first sets aside the matching start and end,
 * then aligns the middle by cost or, when that is too large, just lists it.
 */
#include "scenario/command_match.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vrix_host::scenario {

// With "a*c" against "abcc" the star first takes "b", then "bc", because the text outlasts the
// pattern. A '*' in the pattern cannot be escaped.
bool like_matches(std::string_view pattern, std::string_view text) {
    return wildcard_match(
        pattern.size(), text.size(), [&](std::size_t p) { return pattern[p] == '*'; },
        [&](std::size_t p, std::size_t t) { return pattern[p] == text[t]; });
}

bool command_pattern::matches(std::string_view command) const {
    switch (how) {
    case kind::exact: return command == text;
    case kind::like: return like_matches(text, command);
    case kind::any: return true;
    }
    return false;
}

// A "..." takes any number of commands, whereas a like "*" takes exactly one. An empty `wanted`
// matches only an empty `sent`.
bool commands_match(const std::vector<command_pattern>& wanted, const std::vector<std::string>& sent) {
    return wildcard_match(
        wanted.size(), sent.size(), [&](std::size_t p) { return wanted[p].how == command_pattern::kind::any; },
        [&](std::size_t p, std::size_t t) { return wanted[p].matches(sent[t]); });
}

std::string scenario_quoted(std::string_view text, bool* representable) {
    if (representable != nullptr) *representable = true;
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, bytes of non-ASCII characters would be negative and pass for
        // control characters below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 32 || byte == 127) {
            // No form in the language: a wildcard stands for it.
            if (representable != nullptr) *representable = false;
            out += '*';
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string scenario_form(const command_pattern& pattern) {
    switch (pattern.how) {
    case command_pattern::kind::exact: {
        // A command A, carriage return, B becomes like "A*B", a pattern that still matches it,
        // where an exact "A*B" would not.
        bool representable = true;
        const std::string quoted = scenario_quoted(pattern.text, &representable);
        return representable ? quoted : "like " + quoted;
    }
    case command_pattern::kind::like: return "like " + scenario_quoted(pattern.text);
    case command_pattern::kind::any: return "...";
    }
    return "...";
}

namespace {

using kind = command_pattern::kind;

std::string sent_line(const std::string& command) {
    return scenario_form({kind::exact, command});
}

std::string matched_line(const command_pattern& pattern, const std::string& command) {
    if (pattern.how == kind::like) return "  " + scenario_form(pattern) + "   # " + scenario_quoted(command);
    return "  " + scenario_form(pattern);
}

std::string any_line(std::size_t count) {
    return "  ...   # " + (count == 0 ? std::string("none") : std::to_string(count) + " command(s)");
}

// The alignment with the fewest marked lines, by dynamic programming over every pair of an
// expected line and a sent command: cost[i][j] is the fewest marks for wanted[i..] against
// sent[j..]. A "..." takes any sent command at no cost.
void aligned(const std::vector<command_pattern>& wanted, std::size_t w0, std::size_t w1,
             const std::vector<std::string>& sent, std::size_t s0, std::size_t s1, std::vector<std::string>& out) {
    // One extra row and column stand for nothing being left on that side. Both lambdas take
    // indices into the full lists and shift them by w0 and s0.
    const std::size_t rows = w1 - w0 + 1;
    const std::size_t columns = s1 - s0 + 1;
    std::vector<uint32_t> cost(rows * columns);
    std::vector<uint8_t> match(rows * columns, 0);
    auto at = [&](std::size_t i, std::size_t j) -> uint32_t& { return cost[(i - w0) * columns + (j - s0)]; };
    auto matched = [&](std::size_t i, std::size_t j) -> uint8_t& { return match[(i - w0) * columns + (j - s0)]; };
    // With no expected line left, each remaining sent command costs one "+".
    for (std::size_t j = s1 + 1; j-- > s0;) at(w1, j) = static_cast<uint32_t>(s1 - j);
    for (std::size_t i = w1; i-- > w0;) {
        const bool any = wanted[i].how == kind::any;
        at(i, s1) = at(i + 1, s1) + (any ? 0 : 1);
        for (std::size_t j = s1; j-- > s0;) {
            if (any) {
                // The "..." either ends here or takes sent[j] and stays in force.
                at(i, j) = std::min(at(i + 1, j), at(i, j + 1));
                continue;
            }
            uint32_t best = std::min(at(i + 1, j), at(i, j + 1)) + 1;
            if (wanted[i].matches(sent[j])) {
                matched(i, j) = 1;
                best = std::min(best, at(i + 1, j + 1));
            }
            at(i, j) = best;
        }
    }
    // Walks from the start, at each pair taking a step that accounts for its cost. On a tie "..."
    // takes another command before it ends, and "- " goes before "+ ": expected A against sent B
    // gives the "- " line for A, then the "+ " line for B.
    std::size_t i = w0;
    std::size_t j = s0;
    std::size_t taken = 0;  // commands the current "..." stood for
    while (i < w1 || j < s1) {
        if (i < w1 && wanted[i].how == kind::any) {
            if (j < s1 && at(i, j) == at(i, j + 1)) {
                ++taken;
                ++j;
            } else {
                out.push_back(any_line(taken));
                taken = 0;
                ++i;
            }
        } else if (i < w1 && j < s1 && matched(i, j) && at(i, j) == at(i + 1, j + 1)) {
            out.push_back(matched_line(wanted[i], sent[j]));
            ++i;
            ++j;
        } else if (i < w1 && at(i, j) == at(i + 1, j) + 1) {
            out.push_back("- " + scenario_form(wanted[i]));
            ++i;
        } else {
            out.push_back("+ " + sent_line(sent[j]));
            ++j;
        }
    }
}

// Beyond this many pairs the middle part is listed, not aligned.
constexpr uint64_t max_aligned_pairs = 1 << 20;

}  // namespace

std::vector<std::string> commands_diff(const std::vector<command_pattern>& wanted, const std::vector<std::string>& sent) {
    std::vector<std::string> out;
    // Lines that match in order at the start and at the end are shown as they are; what lies
    // between them is aligned.
    std::size_t head = 0;
    // Stops at a "...", since how many commands it stands for is for the alignment to settle.
    while (head < wanted.size() && head < sent.size() && wanted[head].how != kind::any &&
           wanted[head].matches(sent[head])) {
        ++head;
    }
    std::size_t tail = 0;
    // Subtracting `head` keeps a line from being used twice: expected A against sent A, A gives
    // head 1 and tail 0, and the second A is shown as "+ ".
    while (tail < wanted.size() - head && tail < sent.size() - head &&
           wanted[wanted.size() - 1 - tail].how != kind::any &&
           wanted[wanted.size() - 1 - tail].matches(sent[sent.size() - 1 - tail])) {
        ++tail;
    }
    for (std::size_t k = 0; k < head; ++k) out.push_back(matched_line(wanted[k], sent[k]));
    const std::size_t w1 = wanted.size() - tail;
    const std::size_t s1 = sent.size() - tail;
    if (uint64_t{w1 - head + 1} * uint64_t{s1 - head + 1} <= max_aligned_pairs) {
        aligned(wanted, head, w1, sent, head, s1, out);
    } else {
        // The "..." has no count here, because nothing has worked out which commands it stood for.
        for (std::size_t k = head; k < w1; ++k) {
            out.push_back(wanted[k].how == kind::any ? "  ..." : "- " + scenario_form(wanted[k]));
        }
        for (std::size_t k = head; k < s1; ++k) out.push_back("+ " + sent_line(sent[k]));
    }
    for (std::size_t k = 0; k < tail; ++k) out.push_back(matched_line(wanted[w1 + k], sent[s1 + k]));
    return out;
}

}  // namespace vrix_host::scenario
