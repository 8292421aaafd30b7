// The end of a run's report, the same whether the run ended by itself or its supervisor
// writes it after a crash: the summary line with the counts, and the verdict.
#pragma once

#include <ostream>

#include "model/trace.h"

namespace vrix_host::scenario {

// "Summary: 5 expectation(s), 4 failed; 1 action(s) not possible; 0 warning(s); 0 protocol
// breach(es); replies: 3 given, 3 handed back, 0 null hand-back(s)", the actions only when
// there are such, and the line end.
void write_summary_line(std::ostream& out, const run_summary& summary);

}  // namespace vrix_host::scenario
