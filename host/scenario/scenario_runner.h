// Runs a scenario against the emulated host: loads the panel library with the facility, plays
// the steps in order, checks the expectations, then unloads the script and prints the final
// panel and the crosspoints that changed. The trace goes to `out` as it happens, flushed at
// the end of every step; the run keeps only what its expectations need, so its memory does
// not grow with its length.
#pragma once

#include <filesystem>
#include <ostream>

#include "model/timer_service.h"
#include "model/trace.h"
#include "scenario/scenario.h"
#include "supervisor/status_board.h"

namespace vrix_host::scenario {

// Exit statuses of a run.
inline constexpr int exit_passed = 0;    // every expectation held and the ledger is clean
inline constexpr int exit_failed = 1;    // an expectation failed, or the script broke the protocol
inline constexpr int exit_unusable = 2;  // a file or a name the run cannot use

struct run_settings {
    std::filesystem::path library;
    std::filesystem::path facility;
    std::filesystem::path layout_dir;  // given to the script as its path prefix
    bool strict = false;               // warnings fail the run too
    bool quiet = false;                // only failures, warnings, breaches and the summary
    bool table = true;                 // the final panel and the crosspoints that changed (not when quiet)
    bool every_report = false;         // every router report in the text trace, none folded
    // One `wait` delivers at most this many timer ticks; a wait that would need more fails the
    // run there.
    int64_t max_ticks_per_wait = timer_service::maxTicksPerAdvance;
    trace_sink* extra = nullptr;       // a further sink, such as the JSON Lines writer
    // Fed as the run goes, when it runs under a supervisor.
    supervisor::status_board* board = nullptr;
};

// Returns one of the exit statuses above. Messages about unusable input go to `err`.
int run_scenario(const scenario_file& scenario, const run_settings& settings, std::ostream& out,
                 std::ostream& err);

}  // namespace vrix_host::scenario
