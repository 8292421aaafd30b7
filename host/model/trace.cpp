#include "model/trace.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "model/message_text.h"

namespace vrix_host {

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
    }
    return "note";
}

namespace {

std::string double_quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : escaped(text, 400)) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string text_trace_writer::format(const trace_event& e) {
    switch (e.kind) {
    case trace_kind::load: return "== load " + e.text;
    case trace_kind::unload: return "== unload " + e.text;
    case trace_kind::command: {
        std::string line = "   > " + escaped(e.text, 400);
        if (e.reply) {
            line += "   => " + double_quoted(*e.reply);
            if (e.reply_type == reply_kind::kept) line += " (kept)";
        }
        return line;
    }
    case trace_kind::hand_back: return "   ~ handed back " + e.text;
    case trace_kind::notification: return "<< " + e.text;
    case trace_kind::answer: return "   answer " + (e.reply ? double_quoted(*e.reply) : std::string("none (null)"));
    case trace_kind::debug: return "   debug: " + escaped(e.text, 400);
    case trace_kind::warning: return "!! warning: " + e.text;
    case trace_kind::breach: return "!! BREACH: " + e.text;
    case trace_kind::step: return "== " + e.origin + ": " + e.text;
    case trace_kind::note: {
        // A note may run over several lines (a scenario's "\n"): each line carries the mark.
        std::string_view text = e.text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        std::string line = "-- ";
        for (char c : text) {
            if (c == '\n') {
                line += "\n-- ";
            } else if (c != '\r') {
                line += c;
            }
        }
        return line;
    }
    case trace_kind::expectation:
        if (e.passed) return "   ok   " + e.text;
        return "   FAIL " + e.origin + ": " + e.text + (e.detail.empty() ? "" : ": " + e.detail);
    }
    return e.text;
}

namespace {

bool is_router_report(const trace_event& e) {
    return e.kind == trace_kind::notification && e.event && std::holds_alternative<router_report>(*e.event);
}

// Events that happen inside the delivery of a notification, caused by it.
bool caused_by_notification(const trace_event& e) {
    return e.kind == trace_kind::command || e.kind == trace_kind::warning || e.kind == trace_kind::breach ||
           e.kind == trace_kind::debug || e.kind == trace_kind::answer;
}

}  // namespace

void text_trace_writer::record(const trace_event& event) {
    if (event.kind == trace_kind::hand_back) return;
    if (!every_report_ && is_router_report(event)) {
        held_.push_back(event);
        return;
    }
    if (!held_.empty() && caused_by_notification(event)) {
        // The last report held caused this event: the ones before it caused nothing.
        write_held(held_.size() - 1);
        out_ << format(held_.back()) << '\n';
        held_.clear();
    } else {
        flush();
    }
    out_ << format(event) << '\n';
}

void text_trace_writer::flush() {
    write_held(held_.size());
    held_.clear();
}

void text_trace_writer::write_held(std::size_t count) {
    if (count < 3) {
        for (std::size_t i = 0; i < count; ++i) out_ << format(held_[i]) << '\n';
        return;
    }
    for (std::size_t first = 0; first < count;) {
        const int32_t device = std::get<router_report>(*held_[first].event).device;
        std::size_t end = first;
        while (end < count && std::get<router_report>(*held_[end].event).device == device) ++end;
        const int32_t low = std::get<router_report>(*held_[first].event).index;
        const int32_t high = std::get<router_report>(*held_[end - 1].event).index;
        out_ << "<< " << (end - first) << " router report(s) device " << device << " destinations " << low
             << (end - first > 1 ? " to " + std::to_string(high) : std::string()) << "; the script sent nothing\n";
        first = end;
    }
}

namespace {

nlohmann::json notification_fields(const notification& n) {
    nlohmann::json out;
    if (const auto* e = std::get_if<control_event>(&n)) {
        out = {{"kind", "control_event"}, {"panel", e->panel}, {"control", e->control}, {"command", e->command}};
    } else if (const auto* r = std::get_if<router_report>(&n)) {
        out = {{"kind", "router_report"}, {"device", r->device}, {"index", r->index}, {"value", r->value},
               {"text", r->text}};
    } else if (const auto* t = std::get_if<timer_tick>(&n)) {
        out = {{"kind", "timer"}, {"id", t->id}};
    } else if (const auto* q = std::get_if<host_query>(&n)) {
        out = {{"kind", "host_query"}, {"text", q->text}};
    }
    return out;
}

}  // namespace

void json_lines_trace_writer::record(const trace_event& e) {
    nlohmann::json line;
    line["seq"] = ++sequence_;
    line["time_ms"] = e.time_ms;
    line["type"] = trace_kind_name(e.kind);
    line["text"] = e.text;
    if (e.kind == trace_kind::command || e.kind == trace_kind::answer) {
        line["reply"] = e.reply ? nlohmann::json(*e.reply) : nlohmann::json(nullptr);
    }
    if (e.kind == trace_kind::command) {
        line["reply_kind"] = e.reply_type == reply_kind::fresh ? "fresh"
                             : e.reply_type == reply_kind::kept ? "kept"
                                                                : "none";
    }
    if (e.event) line["notification"] = notification_fields(*e.event);
    if (!e.origin.empty()) line["origin"] = e.origin;
    if (e.kind == trace_kind::expectation) {
        line["passed"] = e.passed;
        if (!e.detail.empty()) line["detail"] = e.detail;
    }
    // Texts from the script may hold any bytes; invalid UTF-8 is replaced, never thrown about.
    out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace vrix_host
