// Plays a scenario under the supervisor (docs/host.md): the run goes on in a child process
// (POSIX) or under a watchdog in this one (Windows) and writes its traces to file descriptors
// through crash-safe buffers. A script that crashes, or hangs in one call for longer than the
// time-out, ends the run with a report instead of taking the program with it: the trace up to
// its last command, what the script was doing ("the script crashed (SIGSEGV) during the timer
// tick of timer 1 at 1000 ms, demo.scenario:12"), the summary line and exit status 1. The JSON
// trace ends with a summary record in every case.
#pragma once

#include <chrono>
#include <ostream>

#include "scenario/scenario.h"
#include "scenario/scenario_runner.h"

namespace vrix_host::scenario {

struct supervised_output {
    int out_fd = 1;    // the text trace and the report; the caller opens and closes it
    int json_fd = -1;  // the JSON Lines trace, or none
    // The longest one call of the script (entry function, notification, destructor) may run;
    // zero: no limit.
    std::chrono::milliseconds call_timeout{10000};
    // A progress line on `err` while a step runs for longer than a second (for a terminal).
    bool progress = false;
};

// `settings.extra`, if any, gets the events beside the JSON trace. Returns the run's exit status (exit_passed, exit_failed, exit_unusable); exit_failed when
// the script crashed or hung. Messages about unusable input and the report's one line go to
// `err`.
int run_supervised(const scenario_file& scenario, const run_settings& settings, const supervised_output& output,
                   std::ostream& err);

}  // namespace vrix_host::scenario
