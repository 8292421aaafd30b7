// The validator's report: a line per check with its status, message and details, the replay
// command of each failure, and the closing line "N passed, N failed" with the other counts
// after it; and the same as JSON.
#pragma once

#include <map>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "validate/validation_runner.h"

namespace vrix_host::validate {

struct status_counts {
    std::map<check_status, std::size_t> of;
    void add(check_status status) { ++of[status]; }
    std::size_t operator[](check_status status) const {
        const auto found = of.find(status);
        return found == of.end() ? 0 : found->second;
    }
    bool any_failure() const;
};

// One check's lines; nothing when `only_failed` and the check did not fail, crash or time out.
void write_report(std::ostream& out, const check_report& report, bool only_failed);
// "12 passed, 1 failed, 0 crashed, 0 timed-out, 1 skipped, 0 warning(s)"
std::string summary_line(const status_counts& counts);

nlohmann::json report_json(const validation_settings& settings, const std::vector<check_report>& reports,
                           int exit_status);

// The list of every check: its name and what it tries.
void write_check_list(std::ostream& out);

}  // namespace vrix_host::validate
