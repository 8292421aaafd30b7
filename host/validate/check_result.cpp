/*
 * Turns check results into JSON and back, and keeps their detail lists short. One table serves
 * both directions of the status names, so a status written by to_json is read back as the same
 * one.
 */
#include "validate/check_result.h"

namespace vrix_host::validate {

namespace {

constexpr struct {
    check_status status;
    const char* name;
} status_names[] = {
    {check_status::passed, "passed"},   {check_status::failed, "failed"},   {check_status::crashed, "crashed"},
    {check_status::timed_out, "timed-out"}, {check_status::skipped, "skipped"}, {check_status::warning, "warning"},
};

}  // namespace

const char* status_name(check_status status) {
    for (const auto& entry : status_names) {
        if (entry.status == status) return entry.name;
    }
    // A status missing from the table reads as a failure, not as a pass.
    return "failed";
}

std::optional<check_status> status_named(const std::string& name) {
    for (const auto& entry : status_names) {
        if (name == entry.name) return entry.status;
    }
    return std::nullopt;
}

// Skipped and warning do not count as failures.
bool is_failure(check_status status) {
    return status == check_status::failed || status == check_status::crashed || status == check_status::timed_out;
}

// Past maxDetails only the caller's counter grows. It must start at zero and then go to
// close_details, which turns 3 left out into "and 3 more", one line beyond the maximum.
void add_detail(check_result& result, const std::string& detail, std::size_t& more) {
    if (result.details.size() < maxDetails) {
        result.details.push_back(detail);
    } else {
        ++more;
    }
}

void close_details(check_result& result, std::size_t more) {
    if (more > 0) result.details.push_back("and " + std::to_string(more) + " more");
}

nlohmann::json to_json(const check_result& result) {
    nlohmann::json json{{"status", status_name(result.status)},
                        {"message", result.message},
                        {"details", result.details},
                        {"duration_ms", result.duration_ms}};
    // Optional fields are written only when they hold something, so a reader must allow for their
    // absence.
    if (result.seed) json["seed"] = *result.seed;
    if (!result.replay.empty()) json["replay"] = result.replay;
    if (result.peak_memory_kib > 0) json["peak_memory_kib"] = result.peak_memory_kib;
    return json;
}

check_result result_from_json(const nlohmann::json& json) {
    check_result result;
    // A missing or unknown status becomes failed, so a damaged result cannot pass.
    result.status = status_named(json.value("status", std::string())).value_or(check_status::failed);
    result.message = json.value("message", std::string());
    result.details = json.value("details", std::vector<std::string>());
    result.duration_ms = json.value("duration_ms", int64_t{0});
    if (json.contains("seed")) result.seed = json["seed"].get<uint64_t>();
    result.replay = json.value("replay", std::string());
    return result;
}

}  // namespace vrix_host::validate
