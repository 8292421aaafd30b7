// Runs a `vrix_host serve` session under the supervisor (docs/host.md), as `vrix_host run`
// plays a scenario: the whole session (web server, host's thread, script) goes on in a child
// process that writes its output and traces through crash-safe buffers; this process waits.
// A script that crashes, or hangs in one call for longer than the time-out, ends the session
// with a report instead of taking the server down silently or hanging it: what the script was
// doing ("the script crashed (SIGSEGV) during the control event 1/Take press at 3000 ms, the
// page's 'press Take'"), the summary line, exit status 1, and the JSON trace's summary
// record. SIGINT and SIGTERM that reach this process are passed on to the child, which ends
// cleanly: the script unloaded, its "AS" and the ledger checked, the summary, exit status 0
// or 1.
#pragma once

#include <chrono>
#include <ostream>

#include "serve/serve_settings.h"

namespace vrix_host::serve {

struct supervised_serve_output {
    int out_fd = 1;      // the session's output and the report; the caller opens and closes it
    int json_fd = -1;    // the JSON Lines trace, or none
    bool trace = false;  // the text trace on out_fd too
    // The longest one call of the script may run; zero: no limit.
    std::chrono::milliseconds call_timeout{10000};
};

// `settings.trace_json`, `trace_text` and `board` are set in the child from `output`. Returns
// the session's exit status (exit_clean, exit_breach, exit_unusable), or exit_breach when the
// script crashed or hung.
int run_serve_supervised(const serve_settings& settings, const supervised_serve_output& output, std::ostream& err);

}  // namespace vrix_host::serve
