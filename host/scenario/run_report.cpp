#include "scenario/run_report.h"

namespace vrix_host::scenario {

void write_summary_line(std::ostream& out, const run_summary& s) {
    out << "Summary: " << s.expectations << " expectation(s), " << s.failed << " failed; ";
    if (s.refused > 0) out << s.refused << " action(s) not possible; ";
    out << s.warnings << " warning(s); " << s.breaches << " protocol breach(es); replies: " << s.replies_given
        << " given, " << s.replies_handed_back << " handed back, " << s.null_hand_backs << " null hand-back(s)\n";
}

}  // namespace vrix_host::scenario
