#include "scenario/run_report.h"

namespace vrix_host::scenario {

void write_summary_line(std::ostream& out, const run_summary& s) {
    out << "Summary: " << s.expectations << " expectation(s), " << s.failed << " failed; ";
    if (s.refused > 0) out << s.refused << " action(s) not possible; ";
    out << s.warnings << " warning(s); " << s.breaches << " protocol breach(es); replies: " << s.replies_given
        << " given, " << s.replies_handed_back << " handed back, " << s.null_hand_backs << " null hand-back(s)\n";
}

run_summary summary_of(const supervisor::board_counts& c) {
    run_summary s;
    s.expectations = c.expectations;
    s.failed = c.failed;
    s.refused = c.refused;
    s.warnings = c.warnings;
    s.breaches = c.breaches;
    s.replies_given = c.replies_given;
    s.replies_handed_back = c.replies_handed_back;
    s.null_hand_backs = c.null_hand_backs;
    return s;
}

}  // namespace vrix_host::scenario
