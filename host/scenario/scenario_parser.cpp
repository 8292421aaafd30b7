/*
 * Reads a scenario script into a scenario_file in one forward pass. scenario_reader splits the
 * text into lines and keeps a cursor; line_parser cuts each line into tokens and raises errors
 * with the file and line number; read_line turns the tokens into a directive or a step. The cursor
 * is shared with the `expect commands` block, which reads its own lines up to `end`. A `panel`
 * directive applies to the controls on the lines after it, so the order of lines matters. The
 * first error ends the reading with an input_error, and no partial scenario is returned.
 */
#include "scenario/scenario_parser.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string_view>

#include "model/input_error.h"
#include "model/message_text.h"
#include "model/text_file.h"

namespace vrix_host::scenario {

namespace {

// `quoted` separates a keyword or number from a text with the same characters: unquoted none means
// no row, quoted "none" is a row of that name.
struct token {
    std::string text;
    bool quoted = false;
};

// `verb` is the key that the lookups compare, `form` the text shown when a line does not fit.
struct usage {
    const char* verb;
    const char* form;
};

// Every form of the language, for messages that say what was expected.
const usage steps_usage[] = {
    {"pick", "pick LIST ROW [force]"},
    {"deselect", "deselect LIST [force]"},
    {"press", "press CONTROL [force]"},
    {"toggle", "toggle CONTROL [force]"},
    {"choose", "choose MENU ENTRY [force]"},
    {"set", "set CONTROL VALUE"},
    {"event", "event CONTROL COMMAND"},
    {"route", "route ROUTER SOURCE DESTINATION"},
    {"wait", "wait DURATION"},
    {"query", "query TEXT"},
    {"note", "note TEXT"},
    {"show", "show"},
    {"unload", "unload"},
    {"expect", "expect WHAT ..."},
    {"panel", "panel ID"},
    {"library", "library PATH"},
    {"facility", "facility PATH"},
    {"layout-dir", "layout-dir PATH"},
};

// Looked up by the word after `expect`. A word added here needs a branch in expectation() too,
// because what matches no branch there is read as `commands`.
const usage expect_usage[] = {
    {"text", "expect text CONTROL TEXT"},
    {"statesheet", "expect statesheet CONTROL NAME"},
    {"pixmap", "expect pixmap CONTROL IMAGE"},
    {"value", "expect value CONTROL VALUE"},
    {"alarm", "expect alarm CONTROL TEXT"},
    {"enabled", "expect enabled CONTROL"},
    {"disabled", "expect disabled CONTROL"},
    {"selected", "expect selected LIST ROW|none"},
    {"crosspoint", "expect crosspoint ROUTER DESTINATION SOURCE|none"},
    {"sent", "expect sent [like] COMMAND"},
    {"not-sent", "expect not-sent [like] COMMAND"},
    {"commands", "expect commands"},
    {"answer", "expect answer TEXT|none"},
    {"warnings", "expect warnings COUNT"},
    {"warning", "expect warning TEXT"},
    {"timer", "expect timer ID running|stopped"},
};

// Counts the single-character insertions, deletions and replacements that turn `a` into `b`,
// keeping one row of the usual table. "pik" to "pick" is 1; "pcik" to "pick" is 2, since a swap
// counts as two replacements.
std::size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    // From an empty word, the first j characters of `b` take j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the value up and to the left, which the single row has already overwritten by the
        // time it is needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before row[j] is replaced, to become the diagonal of the next column.
            const std::size_t above = row[j];
            // The three candidates are dropping a character of `a`, inserting one of `b`, and
            // keeping or replacing one, which is free when both are equal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

template <std::size_t N>
const usage* find_usage(const usage (&table)[N], const std::string& verb) {
    // Exact and case-sensitive, so "Pick" is not found here and is left to closest_usage.
    for (const usage& u : table) {
        if (verb == u.verb) return &u;
    }
    return nullptr;
}

// The form a misspelt word most likely meant, if one is close enough.
template <std::size_t N>
const usage* closest_usage(const usage (&table)[N], const std::string& word) {
    const usage* best = nullptr;
    // Starting at 3 with a strict comparison admits distances up to 2. On a tie the entry earlier
    // in the table is kept.
    std::size_t best_distance = 3;
    for (const usage& u : table) {
        const std::size_t d = edit_distance(word, u.verb);
        if (d < best_distance) {
            best = &u;
            best_distance = d;
        }
    }
    return best;
}

// Handles one line and the errors about it. The file name is held by reference and must outlive
// the parser; the line itself is its own copy.
class line_parser {
public:
    line_parser(const std::string& file, int line, std::string text)
        : file_(file), line_(line), text_(std::move(text)) {}

    [[noreturn]] void fail(const std::string& message) const { throw input_error(file_, line_, message); }
    [[noreturn]] void expected(const std::string& form) const {
        fail("expected '" + form + "', found '" + escaped(trimmed(), 120) + "'");
    }
    // A trailing comment is not removed, so a step's text and the "found" part of a message show
    // it as written.
    std::string trimmed() const {
        const std::size_t first = text_.find_first_not_of(" \t");
        const std::size_t last = text_.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : text_.substr(first, last - first + 1);
    }

    // Splits the line into words and "quoted texts"; '#' before a word starts a comment.
    std::vector<token> tokens() const {
        std::vector<token> out;
        std::size_t i = 0;
        const std::string& s = text_;
        while (i < s.size()) {
            const char c = s[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            // Tested only where a token begins: cam#2 is one word, while cam #2 is the word cam
            // and a comment.
            if (c == '#') break;
            token t;
            // A quote opens a text only at the start of a token. Inside a bare word it is an
            // ordinary character, so a"b c" gives two words, a"b and c".
            if (c == '"') {
                const std::size_t opening = i;
                // Set even when the text turns out empty, so "" still counts as an argument.
                t.quoted = true;
                ++i;
                bool closed = false;
                while (i < s.size()) {
                    const char q = s[i++];
                    if (q == '"') {
                        closed = true;
                        break;
                    }
                    // Escapes are consumed in pairs, which is why \" adds a quote to the text
                    // without closing it.
                    if (q == '\\') {
                        // A backslash at the end of the line has nothing to escape; the loop ends
                        // with `closed` still false and the text is reported as not closed.
                        if (i == s.size()) break;
                        const char e = s[i++];
                        if (e == 'n') {
                            t.text += '\n';
                        } else if (e == 't') {
                            t.text += '\t';
                        } else if (e == '"' || e == '\\') {
                            t.text += e;
                        } else {
                            fail(std::string("expected one of \\\" \\\\ \\n \\t in a quoted text, found '\\") + e + "'");
                        }
                        continue;
                    }
                    t.text += q;
                }
                if (!closed) {
                    fail("expected '\"' closing the text that begins at character " + std::to_string(opening + 1));
                }
                // Refuses "a"b and "a""b" instead of splitting them into two tokens. `i` is
                // already past the quote, which makes it the quote's position counted from 1, as
                // the message needs.
                if (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') {
                    fail("expected a space after the closing '\"' at character " + std::to_string(i));
                }
            } else {
                while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') t.text += s[i++];
            }
            out.push_back(std::move(t));
        }
        return out;
    }

private:
    const std::string& file_;
    int line_;
    std::string text_;
};

// The whole text must be a decimal integer that fits 64 bits: "12x", "+5" and " 5" are refused.
// `out` may have been written even when the result is false, so callers must test the result
// first.
bool parse_int(const std::string& text, int64_t& out) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// 1000, 1000ms, 2.5s, 2s.
bool parse_duration(const std::string& text, int64_t& ms) {
    std::string number = text;
    int64_t scale = 1;
    // "ms" has to be tried before "s", since 250ms also ends in s and would leave 250m as the
    // number.
    if (number.size() > 2 && number.compare(number.size() - 2, 2, "ms") == 0) {
        number.resize(number.size() - 2);
    } else if (number.size() > 1 && number.back() == 's') {
        number.pop_back();
        scale = 1000;
    }
    const std::size_t dot = number.find('.');
    if (dot == std::string::npos) {
        int64_t whole = 0;
        // The upper limit keeps the product with 1000 at 10^15 or less, well inside 64 bits.
        if (!parse_int(number, whole) || whole < 0 || whole > 1000000000000) return false;
        ms = whole * scale;
        return true;
    }
    // So 2.5 and 2.5ms are both refused, while 2.5s goes on.
    if (scale != 1000) return false;  // fractions only of seconds
    int64_t whole = 0;
    int64_t fraction = 0;
    const std::string decimals = number.substr(dot + 1);
    // Both sides of the point need digits, so .5s and 2.s are refused. A fourth decimal would be
    // less than a millisecond.
    if (dot == 0 || decimals.empty() || decimals.size() > 3) return false;
    if (!parse_int(number.substr(0, dot), whole) || whole < 0 || whole > 1000000000) return false;
    if (!parse_int(decimals, fraction) || fraction < 0) return false;
    // Scales the decimals to thousandths by how many were written. In 2.5s, 5 becomes 500 and the
    // result is 2500; in 0.05s the text "05" parses as 5, is multiplied once to 50, and gives 50.
    for (std::size_t i = decimals.size(); i < 3; ++i) fraction *= 10;
    ms = whole * 1000 + fraction;
    return true;
}

// An unquoted integer is a number and the rest is a name, so a row whose text is 7 must be written
// "7". An integer beyond 32 bits, such as 3000000000, is not an error here; it becomes a name.
named_ref named(const token& t) {
    named_ref ref;
    int64_t number = 0;
    if (!t.quoted && parse_int(t.text, number) && number >= INT32_MIN && number <= INT32_MAX) {
        ref.number = static_cast<int32_t>(number);
    } else {
        ref.name = t.text;
    }
    return ref;
}

// Good for one read(), which moves the result out. It holds the state that lasts from line to
// line: the cursor, the current panel and what has been collected.
class scenario_reader {
public:
    scenario_reader(const std::string& text, const std::string& file, const std::filesystem::path& folder) {
        result_.file = file;
        result_.folder = folder;
        // Editors may put a UTF-8 byte-order mark at the start of the file; it is no part of
        // the first line, as a CR before a line end is none of its line.
        constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
        const std::size_t skip = text.compare(0, byte_order_mark.size(), byte_order_mark) == 0 ? byte_order_mark.size() : 0;
        std::istringstream in(text.substr(skip));
        std::string line;
        while (std::getline(in, line)) lines_.push_back(line);
    }

    scenario_file read() {
        while (next_ < lines_.size()) {
            // Taken before the cursor moves, so messages count lines from 1.
            const int number = static_cast<int>(next_) + 1;
            // The cursor moves on before the line is read, because an `expect commands` line
            // continues from it; this loop then resumes after that block's `end`.
            const std::string text = lines_[next_++];
            line_parser parser(result_.file, number, text);
            const std::vector<token> words = parser.tokens();
            if (words.empty()) continue;
            read_line(parser, number, words);
        }
        return std::move(result_);
    }

private:
    void read_line(const line_parser& p, int number, const std::vector<token>& w) {
        // A quoted first word is turned into an empty verb, which no table entry matches, so
        // "pick" in quotes is not taken as a step.
        const std::string verb = w[0].quoted ? "" : w[0].text;
        const usage* form = find_usage(steps_usage, verb);
        if (form == nullptr) {
            // Uses the word as written, so a quoted "pick" is at distance 0 and the message shows
            // the form of pick.
            const usage* near = closest_usage(steps_usage, w[0].text);
            // A near miss of `expect` is left to the longer message below, since its form in this
            // table says nothing about what may follow.
            if (near != nullptr && std::string(near->verb) != "expect") p.expected(near->form);
            p.fail("expected a step (pick, deselect, press, toggle, choose, set, event, route, wait, query, note, "
                   "show, unload, expect) or a directive (panel, library, facility, layout-dir), found '" +
                   escaped(p.trimmed(), 120) + "'");
        }
        // Counts include the verb: 3 to 4 words for pick are the verb, the list, the row and an
        // optional force. Each branch calls this before indexing into `w`.
        auto arity = [&](std::size_t least, std::size_t most) {
            if (w.size() < least || w.size() > most) p.expected(form->form);
        };
        // False when the word is absent. Another word in that place is an error, and so is a
        // quoted "force".
        auto force_flag = [&](std::size_t at) {
            if (w.size() <= at) return false;
            if (w[at].quoted || w[at].text != "force") p.expected(form->form);
            return true;
        };
        // For directives that may appear once, ahead of the steps. The path is stored as written
        // and is not joined to the folder here.
        auto directive_path = [&](std::optional<std::filesystem::path>& slot) {
            arity(2, 2);
            if (!result_.steps.empty()) {
                p.fail("expected '" + std::string(form->form) + "' before the first step, found it after");
            }
            if (slot) p.fail("expected one '" + std::string(form->verb) + "' line, found a second");
            slot = std::filesystem::path(w[1].text);
        };
        step s;
        s.line = number;
        s.text = p.trimmed();
        if (verb == "panel") {
            arity(2, 2);
            // Unlike the path directives, this may be repeated and may stand between steps. It
            // affects the controls read from here on.
            panel_ = w[1].text;
            return;
        } else if (verb == "library") {
            directive_path(result_.library);
            return;
        } else if (verb == "facility") {
            directive_path(result_.facility);
            return;
        } else if (verb == "layout-dir") {
            directive_path(result_.layout_dir);
            return;
        } else if (verb == "pick") {
            arity(3, 4);
            s.what = pick_step{control(w[1]), named(w[2]), force_flag(3)};
        } else if (verb == "deselect") {
            arity(2, 3);
            s.what = deselect_step{control(w[1]), force_flag(2)};
        } else if (verb == "press" || verb == "toggle") {
            arity(2, 3);
            // Both verbs give the same step type, told apart by the `toggle` flag.
            s.what = press_step{control(w[1]), verb == "toggle", force_flag(2)};
        } else if (verb == "choose") {
            arity(3, 4);
            s.what = choose_step{control(w[1]), w[2].text, force_flag(3)};
        } else if (verb == "set") {
            arity(3, 3);
            int64_t value = 0;
            // Parsed as 64 bits first, so a value outside 32 bits is refused here instead of being
            // cut down by the cast.
            if (w[2].quoted || !parse_int(w[2].text, value) || value < INT32_MIN || value > INT32_MAX) {
                p.fail("expected 'set CONTROL VALUE' with a VALUE such as 1 or -2 (a 32-bit integer), found '" +
                       escaped(p.trimmed(), 120) + "'");
            }
            s.what = set_step{control(w[1]), static_cast<int32_t>(value)};
        } else if (verb == "event") {
            arity(3, 3);
            s.what = event_step{control(w[1]), w[2].text};
        } else if (verb == "route") {
            arity(4, 4);
            s.what = route_step{named(w[1]), named(w[2]), named(w[3])};
        } else if (verb == "wait") {
            arity(2, 2);
            int64_t ms = 0;
            if (w[1].quoted || !parse_duration(w[1].text, ms)) {
                p.fail("expected 'wait DURATION' with a DURATION such as 1000, 250ms or 2.5s, found '" +
                       escaped(p.trimmed(), 120) + "'");
            }
            s.what = wait_step{ms};
        } else if (verb == "query") {
            arity(2, 2);
            s.what = query_step{w[1].text};
        } else if (verb == "note") {
            arity(2, 1000);
            std::string text;
            // Words are joined by a single space, so runs of blanks between them shrink to one;
            // quoting the note keeps its spacing.
            for (std::size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i].text;
            s.what = note_step{text};
        } else if (verb == "show") {
            arity(1, 1);
            s.what = show_step{};
        } else if (verb == "unload") {
            arity(1, 1);
            s.what = unload_step{};
        } else {
            // With the other verbs of the table handled above, `expect` is what remains. A verb
            // added to the table without a branch of its own would end up here.
            s.what = expectation(p, number, w);
        }
        // Directives have returned by now. A step added here is also what makes directive_path
        // refuse a later path directive.
        result_.steps.push_back(std::move(s));
    }

    // `number` is the line of the `expect` itself, needed when a command block runs to the end of
    // the file without closing.
    action expectation(const line_parser& p, int number, const std::vector<token>& w) {
        if (w.size() < 2) p.expected("expect WHAT ...");
        const std::string what = w[1].quoted ? "" : w[1].text;
        const usage* form = find_usage(expect_usage, what);
        if (form == nullptr) {
            const usage* near = closest_usage(expect_usage, w[1].text);
            if (near != nullptr) p.expected(near->form);
            p.fail("expected 'expect' and one of text, statesheet, pixmap, value, alarm, enabled, disabled, "
                   "selected, crosspoint, sent, not-sent, commands, answer, warnings, warning, timer; found '" +
                   escaped(p.trimmed(), 120) + "'");
        }
        auto arity = [&](std::size_t count) {
            if (w.size() != count) p.expected(form->form);
        };
        if (what == "text" || what == "statesheet" || what == "pixmap" || what == "value" || what == "alarm") {
            arity(4);
            // Dereferenced without a test, so a word added to the condition above must be one that
            // property_named knows.
            const property which = *property_named(what);
            return expect_property{control(w[2]), which, w[3].text};
        }
        if (what == "enabled" || what == "disabled") {
            arity(3);
            return expect_enabled{control(w[2]), what == "enabled"};
        }
        if (what == "selected") {
            arity(4);
            if (!w[3].quoted && w[3].text == "none") return expect_selected{control(w[2]), std::nullopt};
            return expect_selected{control(w[2]), named(w[3])};
        }
        if (what == "crosspoint") {
            arity(5);
            // The destination comes before the source here, the reverse of `route`, because the
            // line asks what feeds a destination.
            if (!w[4].quoted && w[4].text == "none") return expect_crosspoint{named(w[2]), named(w[3]), std::nullopt};
            return expect_crosspoint{named(w[2]), named(w[3]), named(w[4])};
        }
        if (what == "sent" || what == "not-sent") {
            // `like` is a keyword only when a pattern follows. In a line of three words, expect
            // sent like, it is the exact command text "like".
            if (w.size() == 4 && !w[2].quoted && w[2].text == "like") {
                return expect_sent{{command_pattern::kind::like, w[3].text}, what == "sent"};
            }
            arity(3);
            return expect_sent{{command_pattern::kind::exact, w[2].text}, what == "sent"};
        }
        if (what == "answer") {
            arity(3);
            // The quoted form "none" expects an answer with that very text.
            if (!w[2].quoted && w[2].text == "none") return expect_answer{std::nullopt};
            return expect_answer{w[2].text};
        }
        if (what == "warnings") {
            arity(3);
            int64_t count = 0;
            if (w[2].quoted || !parse_int(w[2].text, count) || count < 0) p.expected(form->form);
            return expect_warnings{count};
        }
        if (what == "warning") {
            arity(3);
            return expect_warning{w[2].text};
        }
        if (what == "timer") {
            arity(4);
            int64_t id = 0;
            // The number's checks come first, and the state must be one of two bare words, so the
            // comparison with "running" below can take the other to mean stopped.
            if (w[2].quoted || !parse_int(w[2].text, id) || id < INT32_MIN || id > INT32_MAX ||
                w[3].quoted || (w[3].text != "running" && w[3].text != "stopped")) {
                p.expected(form->form);
            }
            return expect_timer{static_cast<int32_t>(id), w[3].text == "running"};
        }
        // "expect commands", then a line each: a quoted command, like and a quoted pattern, or
        // "...", and then "end".
        arity(2);
        // An empty block, with `end` straight after the first line, is accepted and gives a list
        // without patterns.
        expect_commands block;
        while (next_ < lines_.size()) {
            const int at = static_cast<int>(next_) + 1;
            // A parser of its own for each line, so that an error inside the block points at that
            // line and not at the `expect`.
            line_parser inner(result_.file, at, lines_[next_++]);
            const std::vector<token> words = inner.tokens();
            // Blank lines and comments are allowed inside the block and leave no pattern.
            if (words.empty()) continue;
            // Bare `end` closes the block, while "end" in quotes is a command to expect; the same
            // goes for the three dots below.
            if (words.size() == 1 && !words[0].quoted && words[0].text == "end") return block;
            if (words.size() == 1 && !words[0].quoted && words[0].text == "...") {
                block.commands.push_back({command_pattern::kind::any, {}});
                continue;
            }
            if (words.size() == 2 && !words[0].quoted && words[0].text == "like" && words[1].quoted) {
                block.commands.push_back({command_pattern::kind::like, words[1].text});
                continue;
            }
            // A bare command text is refused, so a missing quote or a step written before `end` is
            // reported instead of being taken as a command.
            if (words.size() != 1 || !words[0].quoted) {
                inner.expected("\"COMMAND TEXT\" (one quoted command), like \"PATTERN\", '...' or 'end'");
            }
            block.commands.push_back({command_pattern::kind::exact, words[0].text});
        }
        // No line is left to point at, so the error names the one that opened the block.
        throw input_error(result_.file, number, "expected 'end' closing 'expect commands', found the end of the file");
    }

    // The panel is copied into the reference now, so a later `panel` line does not change steps
    // already read.
    control_ref control(const token& t) const { return control_ref{panel_, t.text}; }

    scenario_file result_;
    std::vector<std::string> lines_;
    // Index of the next line not yet read, counted from 0; its line number is one more. read() and
    // the command block both advance it.
    std::size_t next_ = 0;
    std::string panel_ = "1";
};

}  // namespace

bool is_expectation(const action& what) {
    return std::visit(
        [](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            // `a` arrives as a const reference, and decay_t strips that so the comparisons can
            // match. A new expectation type must be added to this list, or it is classed as an
            // action.
            return std::is_same_v<T, expect_property> || std::is_same_v<T, expect_enabled> ||
                   std::is_same_v<T, expect_selected> || std::is_same_v<T, expect_crosspoint> ||
                   std::is_same_v<T, expect_sent> || std::is_same_v<T, expect_commands> ||
                   std::is_same_v<T, expect_answer> || std::is_same_v<T, expect_warnings> ||
                   std::is_same_v<T, expect_warning> || std::is_same_v<T, expect_timer>;
        },
        what);
}

// Works on text alone and opens no file. `file` is used in messages, and `folder` is kept in the
// result for those who resolve the paths.
scenario_file parse_scenario(const std::string& text, const std::string& file,
                             const std::filesystem::path& folder) {
    return scenario_reader(text, file, folder).read();
}

scenario_file load_scenario(const std::filesystem::path& path) {
    const std::string text = read_text_file(path, "the scenario file");
    // A bare file name has no parent path. "." stands in for it, so that the paths in its
    // directives are relative to the current directory.
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    return parse_scenario(text, path.string(), folder);
}

}  // namespace vrix_host::scenario
