/*
 * Puts expectation counts, any refused actions and the protocol counts on one line, and ends it
 * without flushing.
 */
#include "scenario/run_report.h"

namespace vrix_host::scenario {

void write_summary_line(std::ostream& out, const run_summary& s) {
    out << "Summary: " << s.expectations << " expectation(s), " << s.failed << " failed; ";
    if (s.refused > 0) out << s.refused << " action(s) not possible; ";
    write_protocol_counts(out, s.protocol);
    out << "\n";
}

}  // namespace vrix_host::scenario
