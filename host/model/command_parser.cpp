#include "model/command_parser.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace vrix_host {

namespace {

// Walks a command text left to right. Every reading step either succeeds and moves on, or
// fails and leaves a problem naming what was expected and where (1-based character), in the
// parsed command being filled, whose known_verb is already set.
class command_reader {
public:
    command_reader(std::string_view text, parsed_command& out) : text_(text), problem_(out.problem) {}

    bool ok() const { return problem_.empty(); }
    bool at_end() const { return position_ == text_.size(); }
    std::string_view rest() const { return text_.substr(position_); }

    bool fail(std::string_view expected) {
        if (problem_.empty()) {
            problem_ = "expected ";
            problem_ += expected;
            problem_ += " at character ";
            problem_ += std::to_string(position_ + 1);
        }
        return false;
    }
    bool fail(std::string_view expected, const char* what) { return fail(std::string(expected) + what); }

    // One space, then a text in single quotes with no quote inside.
    bool in_quotes(std::string_view& out, const char* what) {
        if (!ok()) return false;
        if (!space()) return fail("a space before ", what);
        if (position_ == text_.size() || text_[position_] != '\'') return fail("' opening ", what);
        const std::size_t close = text_.find('\'', position_ + 1);
        if (close == std::string_view::npos) return fail("' closing ", what);
        out = text_.substr(position_ + 1, close - position_ - 1);
        position_ = close + 1;
        return true;
    }

    // One space, then a decimal integer with an optional minus sign, within 32 bits (leading
    // zeros allowed).
    bool number(int32_t& out, const char* what) {
        if (!ok()) return false;
        if (!space()) return fail("a space before ", what);
        const char* const begin = text_.data();
        const char* const stop = begin + text_.size();
        const char* at = begin + position_;
        const bool negative = at < stop && *at == '-';
        if (negative) ++at;
        const char* const digits = at;
        // Past 2^31 the value only needs to be known as too large.
        constexpr uint64_t beyond = uint64_t{1} << 31;
        uint64_t value = 0;
        while (at < stop) {
            const auto digit = static_cast<unsigned char>(*at - '0');
            if (digit > 9) break;
            if (value <= beyond) value = value * 10 + digit;
            ++at;
        }
        if (at == digits) return fail("a decimal number for ", what);
        if (value > (negative ? beyond : beyond - 1)) return fail("a 32-bit number for ", what);
        out = negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
        position_ = static_cast<std::size_t>(at - begin);
        return true;
    }

    bool end() {
        if (!ok()) return false;
        if (!at_end()) return fail("the end of the command");
        return true;
    }

    void skip_to_end() { position_ = text_.size(); }

private:
    bool space() {
        if (position_ < text_.size() && text_[position_] == ' ') {
            ++position_;
            return true;
        }
        return false;
    }

    std::string_view text_;
    std::size_t position_ = 2;  // after the verb
    std::string& problem_;
};

// Each reader of a form below fills `out`: its command when the text is one, otherwise its
// problem. None is inlined into parse_command, which then only dispatches on the verb and
// saves no more registers than that needs.

[[gnu::noinline]] void control_enable(std::string_view text, bool enable, parsed_command& out) {
    command_reader r(text, out);
    commands::control_enable c;
    c.enable = enable;
    r.in_quotes(c.panel, "the panel id");
    r.in_quotes(c.control, "the control id");
    if (r.end()) out.command.emplace(c);
}

[[gnu::noinline]] void panel_load(std::string_view text, bool show, parsed_command& out) {
    command_reader r(text, out);
    commands::panel_load c;
    c.show = show;
    r.in_quotes(c.panel, "the panel id");
    r.in_quotes(c.file, "the layout file");
    if (r.ok() && !r.at_end()) {
        std::string_view extra;
        r.in_quotes(extra, "the extra argument");
        c.extra = extra;
    }
    if (!r.end()) return;
    if (c.file.empty()) {
        out.problem = "expected a layout file name, found an empty one";
        return;
    }
    out.command.emplace(c);
}

// Reads the usual form of a command of `count` numbers: after the verb exactly `count` times
// a space and one to nine digits (no sign: within 32 bits whatever the digits), then the end.
// Anything else (a sign, more digits, a missing space, more text) is left to the command
// reader, which reads these forms to the same numbers and words every fault.
// Reads those numbers and returns where they end, or null.
template <std::size_t count>
[[gnu::always_inline]] inline const char* plain_numbers_from(std::string_view text, int32_t (&out)[count]) {
    const char* at = text.data() + 2;
    const char* const stop = text.data() + text.size();
    for (std::size_t n = 0; n < count; ++n) {
        if (at == stop || *at != ' ') return nullptr;
        ++at;
        const char* const digits = at;
        int32_t value = 0;
        while (at < stop) {
            const auto digit = static_cast<unsigned char>(*at - '0');
            if (digit > 9) break;
            if (at - digits == 9) return nullptr;  // a tenth digit: for the full reader
            value = value * 10 + digit;
            ++at;
        }
        if (at == digits) return nullptr;
        out[n] = value;
    }
    return at;
}

template <std::size_t count>
[[gnu::always_inline]] inline bool plain_numbers(std::string_view text, int32_t (&out)[count]) {
    return plain_numbers_from(text, out) == text.data() + text.size();
}

// "RC device source destination ',extra' flag". The extra text may hold anything, quotes
// and spaces included, so the quoted field is everything between the quote after the third
// number and the last quote, which the flag follows.
[[gnu::noinline]] void crosspoint(std::string_view text, parsed_command& out) {
    // The usual form first: plain numbers and a well-formed end; anything else is read in full.
    if (int32_t n[3] = {}; const char* at = plain_numbers_from(text, n)) {
        const std::string_view rest(at, static_cast<std::size_t>(text.data() + text.size() - at));
        if (rest.size() >= 6 && rest.substr(0, 3) == " '," && rest[rest.size() - 3] == '\'' &&
            rest[rest.size() - 2] == ' ' && (rest.back() == '0' || rest.back() == '1')) {
            out.command.emplace(commands::crosspoint{n[0], n[1], n[2], rest.substr(3, rest.size() - 6), rest.back() == '1'});
            return;
        }
    }
    command_reader r(text, out);
    commands::crosspoint c;
    r.number(c.device, "the device");
    r.number(c.source, "the source");
    r.number(c.destination, "the destination");
    if (!r.ok()) return;
    const std::string_view rest = r.rest();  // " ',extra' 0"
    if (rest.size() < 6 || rest.substr(0, 3) != " ',") {
        r.fail("a space and ',' opening the extra field");
        return;
    }
    if (rest.substr(rest.size() - 3) != "' 0" && rest.substr(rest.size() - 3) != "' 1") {
        r.skip_to_end();
        r.fail("' closing the extra field, a space and the flag 0 or 1 at the end");
        return;
    }
    c.extra = rest.substr(3, rest.size() - 6);
    c.flag = rest.back() == '1';
    out.command.emplace(c);
}

void three_numbers(command_reader& r, const char* a, const char* b, const char* c, int32_t& x,
                   int32_t& y, int32_t& z) {
    r.number(x, a);
    r.number(y, b);
    r.number(z, c);
}

[[gnu::noinline]] void router_name(std::string_view text, parsed_command& out) {
    if (int32_t n[3] = {}; plain_numbers(text, n)) {
        out.command.emplace(commands::router_name{n[0], n[1], n[2]});
        return;
    }
    command_reader r(text, out);
    commands::router_name c;
    three_numbers(r, "the device", "the kind", "the index", c.device, c.kind, c.index);
    if (r.end()) out.command.emplace(c);
}

[[gnu::noinline]] void router_poll(std::string_view text, parsed_command& out) {
    if (int32_t n[3] = {}; plain_numbers(text, n)) {
        out.command.emplace(commands::router_poll{n[0], n[1], n[2]});
        return;
    }
    command_reader r(text, out);
    commands::router_poll c;
    three_numbers(r, "the device", "the first destination", "the last destination", c.device,
                  c.first, c.last);
    if (r.end()) out.command.emplace(c);
}

[[gnu::noinline]] void router_register(std::string_view text, parsed_command& out) {
    command_reader r(text, out);
    commands::router_register c;
    three_numbers(r, "the device", "the first destination", "the last destination", c.device,
                  c.first, c.last);
    if (r.ok() && !r.at_end()) {
        if (r.rest() != " 'ADD'") {
            r.fail("the end of the command or ' 'ADD''");
            return;
        }
        c.add = true;
        r.skip_to_end();
    }
    if (r.end()) out.command.emplace(c);
}

[[gnu::noinline]] void timer(std::string_view text, parsed_command& out) {
    if (int32_t n[2] = {}; plain_numbers(text, n)) {
        out.command.emplace(commands::timer{n[0], n[1]});
        return;
    }
    if (int32_t n[1] = {}; plain_numbers(text, n)) {
        out.command.emplace(commands::timer{n[0], std::nullopt});
        return;
    }
    command_reader r(text, out);
    commands::timer c;
    r.number(c.id, "the timer id");
    if (r.ok() && !r.at_end()) {
        int32_t interval = 0;
        r.number(interval, "the interval");
        c.interval = interval;
    }
    if (r.end()) out.command.emplace(c);
}

// Where the last "' '" (the gap between two quoted fields) begins in `text`, or npos.
std::size_t last_field_gap(std::string_view text) {
    // Nearly always the last quote closes that gap: no later gap can end after it.
    const std::size_t quote = text.rfind('\'');
    if (quote != std::string_view::npos && quote >= 2 && text[quote - 1] == ' ' && text[quote - 2] == '\'') {
        return quote - 2;
    }
    for (std::size_t i = text.size(); i >= 3; --i) {
        if (text[i - 1] == '\'' && text[i - 2] == ' ' && text[i - 3] == '\'') return i - 3;
    }
    return std::string_view::npos;
}

// Where the last quote among the first `end` bytes of `b` is, plus one; 0 when there is none.
// Reads eight bytes at a time from the end: a control id is found in a step or two.
[[gnu::always_inline]] inline std::size_t after_last_quote(const char* b, std::size_t end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
        constexpr uint64_t quotes = 0x2727272727272727ull;
        while (end >= 8) {
            uint64_t word = 0;
            std::memcpy(&word, b + end - 8, 8);
            const uint64_t x = word ^ quotes;  // a zero byte where a quote is
            // The high bit of each byte set exactly where x has a zero byte (no carry crosses
            // bytes), so the highest set bit is the last quote.
            const uint64_t zero = ~(((x & low7) + low7) | x | low7);
            if (zero != 0) return end - 8 + static_cast<std::size_t>(63 - std::countl_zero(zero)) / 8 + 1;
            end -= 8;
        }
    }
    while (end > 0 && b[end - 1] != '\'') --end;
    return end;
}

// The first '=' among the `size` bytes at `b`, or null. A property name is short: the first
// eight bytes, read as one word, nearly always hold it.
[[gnu::always_inline]] inline const char* first_equals(const char* b, std::size_t size) {
    if constexpr (std::endian::native == std::endian::little) {
        if (size >= 8) {
            constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
            constexpr uint64_t equals = 0x3D3D3D3D3D3D3D3Dull;
            uint64_t word = 0;
            std::memcpy(&word, b, 8);
            const uint64_t x = word ^ equals;  // a zero byte where an '=' is
            // The high bit of each byte set exactly where x has a zero byte: the lowest set
            // bit is the first '='.
            const uint64_t zero = ~(((x & low7) + low7) | x | low7);
            if (zero != 0) return b + std::countr_zero(zero) / 8;
            return static_cast<const char*>(std::memchr(b + 8, '=', size - 8));
        }
    }
    return static_cast<const char*>(std::memchr(b, '=', size));
}

// "TP 'assignment' 'panel' 'control'", read from the right: the field gaps are found by
// pattern, and whatever is not a text put is told why.
[[gnu::noinline]] void text_put_in_full(std::string_view text, parsed_command& out) {
    if (text.size() < 5 || text[2] != ' ' || text[3] != '\'') {
        command_reader(text, out).fail("a space and ' opening the assignment");
        return;
    }
    if (text.back() != '\'') {
        command_reader r(text, out);
        r.skip_to_end();
        r.fail("' closing the control id at the end");
        return;
    }
    const std::string_view body = text.substr(4, text.size() - 5);  // a' 'panel' 'control
    const std::size_t before_control = last_field_gap(body);
    if (before_control == std::string_view::npos) {
        out.problem = "expected the quoted assignment, panel and control, found fewer fields";
        return;
    }
    const std::string_view control = body.substr(before_control + 3);
    const std::string_view front = body.substr(0, before_control);  // a' 'panel
    const std::size_t before_panel = last_field_gap(front);
    if (before_panel == std::string_view::npos) {
        out.problem = "expected the quoted assignment, panel and control, found two fields";
        return;
    }
    const std::string_view panel = front.substr(before_panel + 3);
    const std::string_view assignment = front.substr(0, before_panel);
    if (panel.find('\'') != std::string_view::npos || control.find('\'') != std::string_view::npos) {
        out.problem = "expected a panel id and a control id without quotes";
        return;
    }
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) {
        out.problem = "expected an assignment 'property=value', found '" + std::string(assignment) + "'";
        return;
    }
    out.command.emplace(commands::text_put{assignment.substr(0, equals), assignment.substr(equals + 1), panel, control});
}

// "TP", first as nearly every text put is: the control and the panel hold no quote, so the
// last two quotes of the body end the gaps in front of them. Any other text is read in full.
[[gnu::noinline]] void text_put(std::string_view text, parsed_command& out) {
    if (text.size() >= 5 && text[2] == ' ' && text[3] == '\'' && text.back() == '\'') {
        const std::string_view body = text.substr(4, text.size() - 5);  // a' 'panel' 'control
        const char* b = body.data();
        const std::size_t q = after_last_quote(b, body.size());  // q: where the control begins
        if (q >= 3 && b[q - 2] == ' ' && b[q - 3] == '\'') {
            const std::size_t p = after_last_quote(b, q - 3);  // p: where the panel begins
            if (p >= 3 && b[p - 2] == ' ' && b[p - 3] == '\'') {
                const char* equals = first_equals(b, p - 3);
                if (equals != nullptr) {
                    const auto property = static_cast<std::size_t>(equals - b);
                    out.command.emplace(commands::text_put{{b, property},
                                                           {equals + 1, p - 3 - property - 1},
                                                           {b + p, q - 3 - p},
                                                           {b + q, body.size() - q}});
                    return;
                }
            }
        }
    }
    text_put_in_full(text, out);
}

[[gnu::noinline]] void text_get(std::string_view text, parsed_command& out) {
    command_reader r(text, out);
    commands::text_get c;
    r.in_quotes(c.panel, "the panel id");
    r.in_quotes(c.control, "the control id");
    r.in_quotes(c.property, "the property name");
    if (r.end()) out.command.emplace(c);
}

[[gnu::noinline]] void id_list(std::string_view text, parsed_command& out) {
    command_reader r(text, out);
    commands::id_list c;
    r.in_quotes(c.panel, "the panel id");
    r.in_quotes(c.prefix, "the id prefix");
    if (r.end()) out.command.emplace(c);
}

[[gnu::noinline]] void device_lookup(std::string_view text, parsed_command& out) {
    if (text.size() < 5 || text[2] != ' ' || text[3] != '\'') {
        command_reader(text, out).fail("a space and ' opening the device name");
        return;
    }
    if (text.back() != '\'') {
        command_reader r(text, out);
        r.skip_to_end();
        r.fail("' closing the device name at the end");
        return;
    }
    out.command.emplace(commands::device_lookup{text.substr(4, text.size() - 5)});
}

[[gnu::noinline]] void close_notice(std::string_view text, parsed_command& out) {
    if (text.size() != 2) {
        command_reader(text, out).fail("the end of the command");
        return;
    }
    out.command.emplace(commands::close_notice{});
}

}  // namespace

parsed_command parse_command(std::string_view text) {
    parsed_command result;
    parse_command(text, result);
    return result;
}

void parse_command(std::string_view text, parsed_command& result) {
    result.command.reset();
    result.known_verb = false;
    result.problem.clear();
    if (text.size() < 2) {
        result.problem = "expected a command verb of two capital letters";
        return;
    }
    result.known_verb = true;
    constexpr auto verb = [](char a, char b) { return (static_cast<unsigned>(a) << 8) | static_cast<unsigned char>(b); };
    switch (verb(text[0], text[1])) {
    case verb('C', 'D'): control_enable(text, false, result); break;
    case verb('C', 'E'): control_enable(text, true, result); break;
    case verb('P', 'I'): panel_load(text, false, result); break;
    case verb('P', 'S'): panel_load(text, true, result); break;
    case verb('R', 'C'): crosspoint(text, result); break;
    case verb('R', 'N'): router_name(text, result); break;
    case verb('R', 'P'): router_poll(text, result); break;
    case verb('R', 'R'): router_register(text, result); break;
    case verb('T', 'P'): text_put(text, result); break;
    case verb('T', 'G'): text_get(text, result); break;
    case verb('E', 'T'): timer(text, result); break;
    case verb('S', 'D'): device_lookup(text, result); break;
    case verb('X', 'I'): id_list(text, result); break;
    case verb('A', 'S'): close_notice(text, result); break;
    default:
        result.known_verb = false;
        result.problem = "unknown command verb";
        break;
    }
}

}  // namespace vrix_host
