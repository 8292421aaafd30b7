// The exchange trace: every command with its reply, every notification, every hand-back, the
// script's debug lines, warnings and breaches, and what a front end adds (its steps, notes and
// expectations). The host writes events to a trace_sink; the writers below print them as
// readable text or as JSON Lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/notification.h"
#include "model/protocol_counts.h"

namespace vrix_host {

enum class trace_kind {
    load,          // the script is being created: text names the library and the path
    unload,        // the script is being destroyed
    command,       // the script sent `text`; `reply` is the reply or none
    hand_back,     // the script handed back a reply: text names its command ("" for null)
    notification,  // the host delivers `event`; text is empty (message() describes it)
    answer,        // the script answered a host query with `reply` (none: null)
    debug,         // the script wrote a debug line
    warning,       // a protocol warning: the script sent something the host cannot use
    breach,        // a protocol breach: fails the run
    step,          // a front end's step; origin says where it comes from
    note,          // a front end's note for the reader
    expectation,   // a front end's check; passed says how it went
    refused,       // an operator action the host refused (a disabled control): the step failed
};

const char* trace_kind_name(trace_kind kind);

// A set of trace kinds, one bit each.
using trace_kinds = uint32_t;
constexpr trace_kinds trace_kind_bit(trace_kind kind) { return trace_kinds{1} << static_cast<unsigned>(kind); }
constexpr trace_kinds every_trace_kind = trace_kind_bit(trace_kind::refused) * 2 - 1;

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

    // The text to show: `text`, or for a notification (whose `text` the host leaves empty, so
    // that a description is made only where it is printed) the description of `event`.
    std::string message() const;
};

// How a run ended, for the end of a trace: the front end's counts and its verdict.
struct run_summary {
    uint64_t expectations = 0;  // checked
    uint64_t failed = 0;        // expectations that did not hold
    uint64_t refused = 0;       // operator actions that were not possible
    protocol_counts protocol;
    std::string outcome;        // "PASSED", "FAILED", "STOPPED", "CRASHED", "HUNG"
    int exit_status = 0;
    std::string problem;        // why the run stopped, crashed or hung; empty otherwise
    int64_t time_ms = 0;        // the host's clock at the end
};

// Where the host and a front end write their events. Called on the host's thread.
//
// A sink says at its construction which kinds of event it does something with. Whoever writes
// to it may leave out the events of the other kinds, and need not even build them: the host
// words no hand-back and copies no notification into an event that nobody reads. A sink given
// an event of another kind all the same ignores it.
class trace_sink {
public:
    explicit trace_sink(trace_kinds kinds = every_trace_kind) : kinds_(kinds) {}
    virtual ~trace_sink() = default;
    // Whether the sink does something with events of `kind`.
    bool wants(trace_kind kind) const { return (kinds_ & trace_kind_bit(kind)) != 0; }
    trace_kinds kinds() const { return kinds_; }
    // One event, as it happens; valid during the call only (a sink that keeps it copies it).
    virtual void record(const trace_event& event) = 0;
    // The end of a step: hand on to the output whatever is buffered, so nothing waits past it.
    virtual void flush() {}
    // The run has ended (nothing is recorded after it).
    virtual void summary(const run_summary&) {}

protected:
    // For a sink whose kinds change after its construction: a fanout, as sinks are added; a
    // sink that wants some kinds only while something needs them. Whoever added the sink to
    // a fanout then has the fanout read them again (trace_fanout::refresh).
    void set_kinds(trace_kinds kinds) { kinds_ = kinds; }

private:
    trace_kinds kinds_;
};

// Keeps every event, for tests and tools that look back at a whole run; its memory grows
// with the run.
class trace_log : public trace_sink {
public:
    void record(const trace_event& event) override { events_.push_back(event); }
    const std::vector<trace_event>& events() const { return events_; }

private:
    std::vector<trace_event> events_;
};

// Hands each event on to the sinks that want its kind; wants what they want. A fanout added
// to another gets its own sinks first: what it wants is read when it is added.
class trace_fanout : public trace_sink {
public:
    trace_fanout() : trace_sink(0) {}
    void add(trace_sink& sink) {
        sinks_.push_back(&sink);
        refresh();
    }
    // Reads again what each sink wants, after one of them changed its kinds; between events,
    // on the host's thread.
    void refresh() {
        trace_kinds all = 0;
        for (std::vector<trace_sink*>& sinks : by_kind_) sinks.clear();
        for (trace_sink* sink : sinks_) {
            for (std::size_t kind = 0; kind < kind_count; ++kind) {
                if (sink->wants(static_cast<trace_kind>(kind))) by_kind_[kind].push_back(sink);
            }
            all |= sink->kinds();
        }
        set_kinds(all);
    }
    void record(const trace_event& event) override {
        for (trace_sink* sink : by_kind_[static_cast<std::size_t>(event.kind)]) sink->record(event);
    }
    void flush() override {
        for (trace_sink* sink : sinks_) sink->flush();
    }
    void summary(const run_summary& s) override {
        for (trace_sink* sink : sinks_) sink->summary(s);
    }

private:
    static constexpr std::size_t kind_count = static_cast<std::size_t>(trace_kind::refused) + 1;
    std::vector<trace_sink*> sinks_;
    std::vector<trace_sink*> by_kind_[kind_count];
};

// One readable line per event. Hand-backs are left out (the ledger reports what goes wrong
// with them), and unless `every_report`, a run of three or more router reports that made the
// script send nothing (a poll of a whole router, say) is written as one line per device.
class text_trace_writer : public trace_sink {
public:
    explicit text_trace_writer(std::ostream& out, bool every_report = false)
        : trace_sink(every_trace_kind & ~trace_kind_bit(trace_kind::hand_back)), out_(out), every_report_(every_report) {}
    ~text_trace_writer() override { write_held_all(); }
    void record(const trace_event& event) override;
    // Writes the router reports still held back and flushes the stream, when this writer wrote
    // to it since its last flush.
    void flush() override;
    static std::string format(const trace_event& event);
    // Appends the line of `event` (without its line end) to `line`.
    static void format_into(std::string& line, const trace_event& event);

private:
    void write(const trace_event& event);
    void write_held(std::size_t count);
    void write_held_all();

    std::ostream& out_;
    bool every_report_;
    std::vector<trace_event> held_;  // router reports that, so far, made the script send nothing
    std::string line_;               // the line being written, kept for its capacity
    bool unflushed_ = false;         // lines written since the last flush
};

// One JSON object per line and event, hand-backs included, with its fields in name order;
// a run's summary is the last line ("type": "summary"). `seq` counts from `first_seq`: a
// supervisor that writes the summary of a run that crashed continues the run's numbering.
class json_lines_trace_writer : public trace_sink {
public:
    explicit json_lines_trace_writer(std::ostream& out, uint64_t first_seq = 1) : out_(out), sequence_(first_seq - 1) {}
    void record(const trace_event& event) override;
    void flush() override { out_.flush(); }
    void summary(const run_summary& s) override;

private:
    std::ostream& out_;
    uint64_t sequence_ = 0;
    std::string line_;  // kept for its capacity
};

}  // namespace vrix_host
