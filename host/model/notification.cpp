/*
 * Words a notification as one line of text. std::visit picks the describer overload for the kind
 * held, and each overload appends its pieces straight to the caller's string, with outside texts
 * escaped on the way.
 */
#include "model/notification.h"

#include <charconv>
#include <cstddef>

#include "model/message_text.h"

namespace vrix_host {

namespace {

// The longest int64_t takes 20 characters with its sign, so 24 suffice and the error needs no
// check. to_chars writes no NUL, hence the explicit length.
void append_number(std::string& out, int64_t value) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<std::size_t>(end - digits));
}

void append_quoted(std::string& out, std::string_view text) {
    out += '\'';
    append_escaped(out, text);
    out += '\'';
}

// Written piece by piece into the text given: a trace line is made without temporaries.
struct describer {
    std::string& out;

    void operator()(const control_event& e) const {
        out += "control event ";
        append_escaped(out, e.panel);
        out += '/';
        append_escaped(out, e.control);
        out += ' ';
        append_escaped(out, e.command);
    }
    // Device 1, index 3, value 7 and text "CAM" give: router report device 1 destination 3 =
    // source 7 'CAM'.
    void operator()(const router_report& r) const {
        out += "router report device ";
        append_number(out, r.device);
        out += " destination ";
        append_number(out, r.index);
        out += " = source ";
        append_number(out, r.value);
        out += ' ';
        append_quoted(out, r.text);
    }
    void operator()(const timer_tick& t) const {
        out += "timer ";
        append_number(out, t.id);
        out += " tick at ";
        append_number(out, t.time_ms);
        out += " ms";
    }
    void operator()(const host_query& q) const {
        out += "host query ";
        append_quoted(out, q.text);
    }
};

}  // namespace

// Adds to what `out` already holds.
void append_description(std::string& out, const notification& n) {
    std::visit(describer{out}, n);
}

std::string describe(const notification& n) {
    std::string text;
    append_description(text, n);
    return text;
}

}  // namespace vrix_host
