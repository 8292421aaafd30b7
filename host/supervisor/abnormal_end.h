// The report of a supervised child that the script ended, crashed or hung, written by the
// supervising side from the board the child left: what every front end prints then.
#pragma once

#include <functional>
#include <ostream>

#include "model/trace.h"
#include "supervisor/supervised_child.h"

namespace vrix_host::supervisor {

// Writes, to `out_fd` through a crash-safe buffer:
//
//     !! CRASH: the script crashed (SIGSEGV) during the timer tick of timer 1 at 1000 ms, ...
//     (a blank line)
//     the front end's summary line, by `summary_line`
//       crashed: the script crashed (SIGSEGV) during ...
//     FAILED
//
// ("!! HANG:" and "hung:" for a call that did not return), and "vrix_host: " with the same
// sentence to `err`. A child that SIGPIPE ended (the reader of its output went away) gets one
// line on `err` only: nobody is left to read a report on the output. Returns whether the
// report was written to the output.
bool write_abnormal_end(const child_outcome& outcome, int out_fd,
                        const std::function<void(std::ostream&)>& summary_line, std::ostream& err);

// A run summary with the counts of `counts` (expectations, failures, refusals and the protocol
// counts), the rest left for the caller.
run_summary summary_of(const board_counts& counts);

// The summary of a child that the script ended, from its board: the counts the front end kept
// there, the outcome "CRASHED" or "HUNG", `exit_status`, the sentence of describe_ending as
// the problem, and the virtual time of the last call.
run_summary abnormal_summary(const child_outcome& outcome, int exit_status);

// Ends the child's JSON trace on `json_fd` with the record of `summary`, numbered on from the
// events the child wrote (the board's counts.trace_events).
void write_summary_record(const child_outcome& outcome, const run_summary& summary, int json_fd);

}  // namespace vrix_host::supervisor
