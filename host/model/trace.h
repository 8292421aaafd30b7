// The exchange trace: every command with its reply, every notification, every hand-back, the
// script's debug lines, warnings and breaches, and what a front end adds (its steps, notes and
// expectations). The host writes events to a trace_sink; the writers below print them as
// readable text or as JSON Lines.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/notification.h"

namespace vrix_host {

enum class trace_kind {
    load,          // the script is being created: text names the library and the path
    unload,        // the script is being destroyed
    command,       // the script sent `text`; `reply` is the reply or none
    hand_back,     // the script handed back a reply: text names its command ("" for null)
    notification,  // the host delivers `event`; text describes it
    answer,        // the script answered a host query with `reply` (none: null)
    debug,         // the script wrote a debug line
    warning,       // a protocol warning: the script sent something the host cannot use
    breach,        // a protocol breach: fails the run
    step,          // a front end's step; origin says where it comes from
    note,          // a front end's note for the reader
    expectation,   // a front end's check; passed says how it went
};

const char* trace_kind_name(trace_kind kind);

enum class reply_kind { none, fresh, kept };

struct trace_event {
    trace_event() = default;
    trace_event(trace_kind what, std::string message) : kind(what), text(std::move(message)) {}

    trace_kind kind = trace_kind::note;
    std::string text;
    std::optional<std::string> reply;   // command, answer
    reply_kind reply_type = reply_kind::none;
    std::optional<notification> event;  // notification
    std::string origin;                 // step, expectation: "demo.scenario:12"
    bool passed = true;                 // expectation
    std::string detail;                 // expectation: what was found
    int64_t time_ms = 0;                // the host's clock when it happened
};

class trace_sink {
public:
    virtual ~trace_sink() = default;
    virtual void record(const trace_event& event) = 0;
};

// Keeps every event, for front ends that look back (the commands of the last step).
class trace_log : public trace_sink {
public:
    void record(const trace_event& event) override { events_.push_back(event); }
    const std::vector<trace_event>& events() const { return events_; }

private:
    std::vector<trace_event> events_;
};

// Hands each event on to several sinks.
class trace_fanout : public trace_sink {
public:
    void add(trace_sink& sink) { sinks_.push_back(&sink); }
    void record(const trace_event& event) override {
        for (trace_sink* sink : sinks_) sink->record(event);
    }

private:
    std::vector<trace_sink*> sinks_;
};

// One readable line per event. Hand-backs are left out (the ledger reports what goes wrong
// with them), and unless `every_report`, a run of three or more router reports that made the
// script send nothing (a poll of a whole router, say) is written as one line per device.
class text_trace_writer : public trace_sink {
public:
    explicit text_trace_writer(std::ostream& out, bool every_report = false)
        : out_(out), every_report_(every_report) {}
    ~text_trace_writer() override { flush(); }
    void record(const trace_event& event) override;
    // Writes the router reports still held back.
    void flush();
    static std::string format(const trace_event& event);

private:
    void write_held(std::size_t count);

    std::ostream& out_;
    bool every_report_;
    std::vector<trace_event> held_;  // router reports that, so far, made the script send nothing
};

// One JSON object per line and event, hand-backs included.
class json_lines_trace_writer : public trace_sink {
public:
    explicit json_lines_trace_writer(std::ostream& out) : out_(out) {}
    void record(const trace_event& event) override;

private:
    std::ostream& out_;
    uint64_t sequence_ = 0;
};

}  // namespace vrix_host
