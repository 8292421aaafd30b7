/*
 * Turns trace events into output, as readable text or as JSON Lines. The text writer puts router
 * reports into `held_` first, unless it was asked for all of them; a later event that is no
 * report, a flush or the writer's destruction then decides how they are printed. The JSON writer
 * holds nothing back: an event becomes a line at once, and the run's summary takes the next number
 * of the same sequence.
 */
#include "model/trace.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "model/message_text.h"

namespace vrix_host {

// The JSON writer puts these names in its "type" field, so readers of that output depend on them.
// The return after the switch is for a value outside the enumerators.
const char* trace_kind_name(trace_kind kind) {
    switch (kind) {
    case trace_kind::load: return "load";
    case trace_kind::unload: return "unload";
    case trace_kind::command: return "command";
    case trace_kind::hand_back: return "hand_back";
    case trace_kind::notification: return "notification";
    case trace_kind::answer: return "answer";
    case trace_kind::debug: return "debug";
    case trace_kind::warning: return "warning";
    case trace_kind::breach: return "breach";
    case trace_kind::step: return "step";
    case trace_kind::note: return "note";
    case trace_kind::expectation: return "expectation";
    case trace_kind::refused: return "refused";
    }
    return "note";
}

std::string trace_event::message() const {
    if (kind == trace_kind::notification && text.empty() && event) return describe(*event);
    return text;
}

namespace {

void append_double_quoted(std::string& out, const std::string& text) {
    out += '"';
    if (text.find('"') == std::string::npos) {
        append_escaped(out, text, 400);  // nothing to put a backslash before
    } else {
        // The backslash goes in after escaped() has done its work, so it is not itself escaped.
        for (char c : escaped(text, 400)) {
            if (c == '"') out += '\\';
            out += c;
        }
    }
    out += '"';
}

}  // namespace

void text_trace_writer::format_into(std::string& line, const trace_event& e) {
    switch (e.kind) {
    case trace_kind::load: line += "== load "; line += e.text; return;
    case trace_kind::unload: line += "== unload "; line += e.text; return;
    case trace_kind::command:
        line += "   > ";
        append_escaped(line, e.text, 400);
        // A command without a reply ends after its text, whereas an empty reply shows as => "", so
        // the two can be told apart.
        if (e.reply) {
            line += "   => ";
            append_double_quoted(line, *e.reply);
            if (e.reply_type == reply_kind::kept) line += " (kept)";
        }
        return;
    // record() drops hand-backs, so this wording is seen only through format() or format_into().
    case trace_kind::hand_back: line += "   ~ handed back "; line += e.text; return;
    case trace_kind::notification:
        line += "<< ";
        if (e.text.empty() && e.event) {
            append_description(line, *e.event);  // what message() gives, without a copy
        } else {
            line += e.text;
        }
        return;
    case trace_kind::answer:
        line += "   answer ";
        if (e.reply) {
            append_double_quoted(line, *e.reply);
        } else {
            line += "none (null)";
        }
        return;
    case trace_kind::debug: line += "   debug: "; append_escaped(line, e.text, 400); return;
    case trace_kind::warning: line += "!! warning: "; line += e.text; return;
    case trace_kind::breach: line += "!! BREACH: "; line += e.text; return;
    case trace_kind::step: line += "== "; line += e.origin; line += ": "; line += e.text; return;
    case trace_kind::note: {
        // A note may run over several lines (a scenario's "\n"): each line carries the mark.
        std::string_view text = e.text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        // With the trailing line ends gone, "a\r\nb\n" gives "-- a" and "-- b" and no bare mark
        // after them; an empty note still gives one mark.
        line += "-- ";
        for (char c : text) {
            if (c == '\n') {
                line += "\n-- ";
            } else if (c != '\r') {
                line += c;
            }
        }
        return;
    }
    case trace_kind::expectation:
    case trace_kind::refused:
        // `passed` starts out true, in a refused event too, so the kind is tested as well: a
        // refusal prints as FAIL whatever `passed` says.
        if (e.passed && e.kind == trace_kind::expectation) {
            line += "   ok   ";
            line += e.text;
            return;
        }
        line += "   FAIL ";
        line += e.origin;
        line += ": ";
        line += e.text;
        if (!e.detail.empty()) {
            line += ": ";
            line += e.detail;
        }
        return;
    }
    line += e.text;
}

std::string text_trace_writer::format(const trace_event& event) {
    std::string line;
    format_into(line, event);
    return line;
}

namespace {

// write_held() dereferences `event` and calls std::get on the held events without a check, relying
// on this test.
bool is_router_report(const trace_event& e) {
    return e.kind == trace_kind::notification && e.event && std::holds_alternative<router_report>(*e.event);
}

// Events that happen inside the delivery of a notification, caused by it.
bool caused_by_notification(const trace_event& e) {
    // A kind missing here makes record() fold the last held report in with the others, under a
    // line that says the script sent nothing.
    return e.kind == trace_kind::command || e.kind == trace_kind::warning || e.kind == trace_kind::breach ||
           e.kind == trace_kind::debug || e.kind == trace_kind::answer;
}

}  // namespace

void text_trace_writer::write(const trace_event& event) {
    line_.clear();
    format_into(line_, event);
    line_ += '\n';
    unflushed_ = true;
    // Straight to the stream's buffer, doing what ostream::write does around it (its sentry
    // object costs more than the line).
    if (!out_.good()) {
        // A stream that is not good gets failbit and the line is dropped, as ostream::write would
        // do.
        out_.setstate(std::ios::failbit);
        return;
    }
    if (out_.tie() != nullptr) out_.tie()->flush();
    const auto size = static_cast<std::streamsize>(line_.size());
    // A short write sets badbit, so good() fails and later lines are dropped until the stream's
    // state is cleared.
    if (out_.rdbuf()->sputn(line_.data(), size) != size) out_.setstate(std::ios::badbit);
}

// Whether a report made the script react shows only in the event after it, so reports wait here.
// With five held and then a command, the first four go to write_held() to be summed up and the
// fifth is printed in full, right above the command it caused.
void text_trace_writer::record(const trace_event& event) {
    if (event.kind == trace_kind::hand_back) return;
    if (!every_report_ && is_router_report(event)) {
        held_.push_back(event);
        return;
    }
    if (!held_.empty()) {
        if (caused_by_notification(event)) {
            // The last report held caused this event: the ones before it caused nothing.
            write_held(held_.size() - 1);
            write(held_.back());
            held_.clear();
        } else {
            write_held_all();
        }
    }
    write(event);
}

// A flush also ends a run of reports: three reports with a flush after each are printed singly,
// never summed up.
void text_trace_writer::flush() {
    if (held_.empty() && !unflushed_) return;  // the end of nearly every step of a quiet run
    write_held_all();
    if (!unflushed_) return;
    unflushed_ = false;
    out_.flush();
}

void text_trace_writer::write_held_all() {
    write_held(held_.size());
    held_.clear();
}

// Handles the first `count` held reports but leaves them in `held_`; the callers clear it. The
// threshold of three counts reports of all devices together, so a summed-up line may still stand
// for a single report.
void text_trace_writer::write_held(std::size_t count) {
    if (count < 3) {
        for (std::size_t i = 0; i < count; ++i) write(held_[i]);
        return;
    }
    for (std::size_t first = 0; first < count;) {
        const int32_t device = std::get<router_report>(*held_[first].event).device;
        std::size_t end = first;
        while (end < count && std::get<router_report>(*held_[end].event).device == device) ++end;
        // Groups are neighbours with the same device, in order of arrival: devices 1, 1, 2, 1 give
        // three lines. The range comes from the first and last report of the group, without a
        // search for the smallest and largest index.
        const int32_t low = std::get<router_report>(*held_[first].event).index;
        const int32_t high = std::get<router_report>(*held_[end - 1].event).index;
        // This path bypasses write(), so it has to note for flush() that there is output.
        unflushed_ = true;
        out_ << "<< " << (end - first) << " router report(s) device " << device << " destinations " << low
             << (end - first > 1 ? " to " + std::to_string(high) : std::string()) << "; the script sent nothing\n";
        first = end;
    }
}

// ---- JSON Lines ------------------------------------------------------------------------------

namespace {

// Appends `text` as a JSON string. Texts from the script may hold any bytes: the library
// escapes what needs it and replaces invalid UTF-8; plain printable ASCII, nearly every text,
// goes straight in.
void put_string(std::string& out, std::string_view text) {
    bool plain = true;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // JSON requires control characters, quotes and backslashes to be escaped, and a byte above
        // 0x7e may belong to invalid UTF-8, so these go to the library.
        if (byte < 0x20 || byte > 0x7e || c == '"' || c == '\\') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    // Indent -1 keeps the result on one line, and false leaves valid non-ASCII characters as they
    // are. With the default error handler, invalid UTF-8 would throw instead of being replaced.
    out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Writes one object, its fields given in name order.
class json_object {
public:
    // The closing brace is written by the destructor, so the object's scope must end before
    // anything is appended after it.
    explicit json_object(std::string& out) : out_(out) { out_ += '{'; }
    ~json_object() { out_ += '}'; }
    json_object(const json_object&) = delete;
    json_object& operator=(const json_object&) = delete;

    // Names go in unescaped and must be plain text. After key() the caller has to append exactly
    // one value, which may be a nested object.
    void key(const char* name) {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += name;
        out_ += "\":";
    }
    void text(const char* name, std::string_view value) {
        key(name);
        put_string(out_, value);
    }
    void number(const char* name, int64_t value) {
        key(name);
        out_ += std::to_string(value);
    }
    void unsigned_number(const char* name, uint64_t value) {
        key(name);
        out_ += std::to_string(value);
    }
    void boolean(const char* name, bool value) {
        key(name);
        out_ += value ? "true" : "false";
    }
    void null(const char* name) {
        key(name);
        out_ += "null";
    }

private:
    std::string& out_;
    bool first_ = true;
};

// Nothing sorts the fields: a new one has to be put at its alphabetical place by hand. A
// notification of none of these types comes out as {}.
void put_notification(std::string& out, const notification& n) {
    json_object o(out);
    if (const auto* e = std::get_if<control_event>(&n)) {
        o.text("command", e->command);
        o.text("control", e->control);
        o.text("kind", "control_event");
        o.text("panel", e->panel);
    } else if (const auto* r = std::get_if<router_report>(&n)) {
        o.number("device", r->device);
        o.number("index", r->index);
        o.text("kind", "router_report");
        o.text("text", r->text);
        o.number("value", r->value);
    } else if (const auto* t = std::get_if<timer_tick>(&n)) {
        o.number("id", t->id);
        o.text("kind", "timer");
    } else if (const auto* q = std::get_if<host_query>(&n)) {
        o.text("kind", "host_query");
        o.text("text", q->text);
    }
}

}  // namespace

void json_lines_trace_writer::record(const trace_event& e) {
    line_.clear();
    {
        json_object o(line_);
        const bool judged = e.kind == trace_kind::expectation || e.kind == trace_kind::refused;
        if (judged && !e.detail.empty()) o.text("detail", e.detail);
        if (e.event) {
            o.key("notification");
            put_notification(line_, *e.event);
        }
        if (!e.origin.empty()) o.text("origin", e.origin);
        if (judged) o.boolean("passed", e.passed && e.kind == trace_kind::expectation);
        if (e.kind == trace_kind::command || e.kind == trace_kind::answer) {
            // The field is there for commands and answers even without a reply, so null stays
            // distinct from an empty string.
            if (e.reply) {
                o.text("reply", *e.reply);
            } else {
                o.null("reply");
            }
        }
        if (e.kind == trace_kind::command) {
            o.text("reply_kind", e.reply_type == reply_kind::fresh  ? "fresh"
                                 : e.reply_type == reply_kind::kept ? "kept"
                                                                    : "none");
        }
        o.unsigned_number("seq", ++sequence_);
        o.text("text", e.message());
        o.number("time_ms", e.time_ms);
        o.text("type", trace_kind_name(e.kind));
    }
    line_ += '\n';
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void json_lines_trace_writer::summary(const run_summary& s) {
    line_.clear();
    {
        json_object o(line_);
        o.unsigned_number("breaches", s.protocol.breaches);
        o.number("exit_status", s.exit_status);
        o.unsigned_number("expectations", s.expectations);
        o.unsigned_number("failed", s.failed);
        o.unsigned_number("null_hand_backs", s.protocol.null_hand_backs);
        o.text("outcome", s.outcome);
        if (!s.problem.empty()) o.text("problem", s.problem);
        o.unsigned_number("refused", s.refused);
        o.unsigned_number("replies_given", s.protocol.replies_given);
        o.unsigned_number("replies_handed_back", s.protocol.replies_handed_back);
        o.unsigned_number("seq", ++sequence_);
        o.number("time_ms", s.time_ms);
        o.text("type", "summary");
        o.unsigned_number("warnings", s.protocol.warnings);
    }
    line_ += '\n';
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    out_.flush();
}

}  // namespace vrix_host
