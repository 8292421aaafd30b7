// The report of a supervised child that the script ended, crashed or hung, written by the
// supervising side from the board the child left: what every front end prints then.
#pragma once

#include <functional>
#include <ostream>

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

}  // namespace vrix_host::supervisor
