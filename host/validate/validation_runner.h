// Runs the chosen checks, each in a child process of its own under the supervisor, up to
// `jobs` side by side: a check that crashes is reported as crashed with the signal and the
// call of the script it happened in, one whose call of the script does not return within
// the timeout as timed-out, and the run goes on. On Windows, where the supervisor makes no
// child, checks run one after another in this process, and a crash or a hang ends the run
// after its report.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "validate/check_result.h"
#include "validate/checks.h"
#include "validate/validation_settings.h"

namespace vrix_host::validate {

struct check_report {
    const check_definition* check = nullptr;
    check_result result;
};

// Called once per check, in the order of `checks`, as soon as it and every check before it
// have ended.
using report_sink = std::function<void(const check_report& report)>;

// Runs `checks`; returns their reports in the same order. `on_abnormal_end` (Windows only) is
// called with the reports so far, the crashed or hung one last, before the process ends.
std::vector<check_report> run_checks(const validation_settings& settings, const std::vector<const check_definition*>& checks,
                                     const report_sink& on_report,
                                     const std::function<int(const std::vector<check_report>&)>& on_abnormal_end);

// Runs one check in this process, with no child and no watchdog, for a debugger; every
// session's text trace goes to `trace` (may be null).
check_result run_in_process(const validation_settings& settings, const check_definition& check, std::ostream* trace);

// The command that runs `check` again with these settings.
std::string replay_command(const validation_settings& settings, const check_definition& check);

// What the preflight child found that makes the input unusable (empty: nothing): a layout the
// script loads that cannot be used, a library that does not load at all.
std::string preflight(const validation_settings& settings);

}  // namespace vrix_host::validate
