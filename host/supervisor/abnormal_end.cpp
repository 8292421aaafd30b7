/*
 * Turns the outcome of a child that did not end normally into a readable report, a run summary and
 * a closing JSON record. The facts come from the outcome's own copy of the board, and both report
 * and summary take their sentence from describe_ending, so they word the ending alike. Each writer
 * makes a crash_safe_buffer for the length of the call, over a descriptor that the caller keeps
 * open.
 */
#include "supervisor/abnormal_end.h"

#include <string>

#include "supervisor/crash_safe_buffer.h"
#include "supervisor/outcome_text.h"

namespace vrix_host::supervisor {

bool write_abnormal_end(const child_outcome& outcome, int out_fd,
                        const std::function<void(std::ostream&)>& summary_line, std::ostream& err) {
    if (outcome.how == child_outcome::ending::signalled && outcome.signal_name == "SIGPIPE") {
        err << "vrix_host: the output was closed (SIGPIPE); the run stopped\n";
        return false;
    }
    const std::string what = describe_ending(outcome);
    const bool hung = outcome.how == child_outcome::ending::timed_out;
    crash_safe_buffer out_buffer(out_fd);
    std::ostream out(&out_buffer);
    out << "!! " << (hung ? "HANG: " : "CRASH: ") << what << "\n\n";
    summary_line(out);
    out << "  " << (hung ? "hung" : "crashed") << ": " << what << "\nFAILED\n";
    // Empties the buffer before err gets its line, so that on a shared terminal the report comes
    // first.
    out.flush();
    err << "vrix_host: " << what << "\n";
    return true;
}

run_summary summary_of(const board_counts& c) {
    run_summary s;
    s.expectations = c.expectations;
    s.failed = c.failed;
    s.refused = c.refused;
    s.protocol = c.protocol;
    return s;
}

run_summary abnormal_summary(const child_outcome& outcome, int exit_status) {
    run_summary s = summary_of(outcome.board.counts);
    // Only timed_out reads HUNG; an exited outcome would read CRASHED too, so this is for outcomes
    // whose normal() is false.
    s.outcome = outcome.how == child_outcome::ending::timed_out ? "HUNG" : "CRASHED";
    s.exit_status = exit_status;
    s.problem = describe_ending(outcome);
    s.time_ms = outcome.board.time_ms;
    return s;
}

void write_summary_record(const child_outcome& outcome, const run_summary& summary, int json_fd) {
    crash_safe_buffer buffer(json_fd);
    std::ostream out(&buffer);
    // After 41 trace events the summary becomes record 42.
    json_lines_trace_writer json(out, outcome.board.counts.trace_events + 1);
    json.summary(summary);
    out.flush();
}

}  // namespace vrix_host::supervisor
