// How the script has kept the protocol so far: the counts every front end reports at the end of
// a run, and that the status board carries for a report written after a crash or a hang.
//
// A plain record of fixed-width numbers, so that it can sit in the board's shared memory. The
// host fills it (emulated_host::protocol()); front ends copy it whole and write it with
// write_protocol_counts, so that each report words the counts the same way.
#pragma once

#include <cstdint>
#include <ostream>

namespace vrix_host {

struct protocol_counts {
    uint64_t warnings = 0;  // protocol warnings
    uint64_t breaches = 0;  // protocol breaches
    uint64_t replies_given = 0;
    uint64_t replies_handed_back = 0;
    uint64_t null_hand_backs = 0;
};

// "W warning(s); B protocol breach(es); replies: G given, H handed back, N null hand-back(s)"
inline void write_protocol_counts(std::ostream& out, const protocol_counts& c) {
    out << c.warnings << " warning(s); " << c.breaches << " protocol breach(es); replies: " << c.replies_given
        << " given, " << c.replies_handed_back << " handed back, " << c.null_hand_backs << " null hand-back(s)";
}

}  // namespace vrix_host
