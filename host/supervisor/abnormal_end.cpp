#include "supervisor/abnormal_end.h"

#include <string>

#include "supervisor/crash_safe_buffer.h"
#include "supervisor/outcome_text.h"

namespace vrix_host::supervisor {

bool write_abnormal_end(const child_outcome& outcome, int out_fd,
                        const std::function<void(std::ostream&)>& summary_line, std::ostream& err) {
    if (outcome.how == child_outcome::ending::signalled && outcome.signal_name == "SIGPIPE") {
        err << "vrix_host: the output was closed (SIGPIPE); the run stopped\n";
        return false;
    }
    const std::string what = describe_ending(outcome);
    const bool hung = outcome.how == child_outcome::ending::timed_out;
    crash_safe_buffer out_buffer(out_fd);
    std::ostream out(&out_buffer);
    out << "!! " << (hung ? "HANG: " : "CRASH: ") << what << "\n\n";
    summary_line(out);
    out << "  " << (hung ? "hung" : "crashed") << ": " << what << "\nFAILED\n";
    out.flush();
    err << "vrix_host: " << what << "\n";
    return true;
}

}  // namespace vrix_host::supervisor
