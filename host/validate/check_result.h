// What one check found: its status, the message that says what the script did wrong (or why
// the check was skipped), further details, and how to run it again. A check's child process
// writes its result as JSON for the runner, which adds how the child ended and how long it ran.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vrix_host::validate {

enum class check_status {
    passed,
    failed,     // the script broke a rule; the message says which, where and how
    crashed,    // the check's process died (a signal, or an exception the host could not stop)
    timed_out,  // a call of the script did not return within --timeout-s
    skipped,    // the check could not run; the message says why
    warning,    // nothing failed, but something deserves a look (a slow notification, say)
};

// "passed", "failed", "crashed", "timed-out", "skipped", "warning"
const char* status_name(check_status status);
std::optional<check_status> status_named(const std::string& name);
// Whether the status makes the run fail (failed, crashed, timed-out).
bool is_failure(check_status status);

struct check_result {
    check_status status = check_status::passed;
    std::string message;               // one sentence; empty for a plain pass
    std::vector<std::string> details;  // further findings, one a line
    std::optional<uint64_t> seed;      // checks that use the random stream
    std::string replay;                // the command that runs this check again (the runner fills it)
    int64_t duration_ms = 0;           // the runner fills it
    long peak_memory_kib = 0;          // the check's process, where known (the runner fills it)
};

// At most this many details are kept; the last one then says how many more there were.
inline constexpr std::size_t maxDetails = 20;
// Adds `detail` unless maxDetails are already there.
void add_detail(check_result& result, const std::string& detail, std::size_t& more);
void close_details(check_result& result, std::size_t more);

nlohmann::json to_json(const check_result& result);
check_result result_from_json(const nlohmann::json& json);

}  // namespace vrix_host::validate
