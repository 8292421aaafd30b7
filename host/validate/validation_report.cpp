/*
 * Turns finished check reports into text for a terminal and JSON for a program. The text goes out
 * one report at a time and its closing line comes from counts the caller keeps, while the JSON
 * takes the whole list and tallies it afresh. Both take their status words from status_name, and a
 * report's `check` pointer must be set before it gets here.
 */
#include "validate/validation_report.h"

#include <cstdio>

namespace vrix_host::validate {

// Statuses that never occurred read as 0, so empty counts give false; skipped checks and warnings
// have no say.
bool status_counts::any_failure() const {
    return (*this)[check_status::failed] + (*this)[check_status::crashed] + (*this)[check_status::timed_out] > 0;
}

void write_report(std::ostream& out, const check_report& report, bool only_failed) {
    const check_result& r = report.result;
    if (only_failed && !is_failure(r.status)) return;
    char head[128];
    std::snprintf(head, sizeof head, "%-10s %-24s", status_name(r.status), report.check->name);
    out << head << " " << r.message << " (" << r.duration_ms << " ms)\n";
    // Eleven spaces are the ten-wide status column plus its blank, so details start under the
    // check's name.
    for (const std::string& detail : r.details) out << std::string(11, ' ') << "- " << detail << "\n";
    if (!r.replay.empty()) out << std::string(11, ' ') << "replay: " << r.replay << "\n";
}

std::string summary_line(const status_counts& c) {
    return std::to_string(c[check_status::passed]) + " passed, " + std::to_string(c[check_status::failed]) + " failed, " +
           std::to_string(c[check_status::crashed]) + " crashed, " + std::to_string(c[check_status::timed_out]) +
           " timed-out, " + std::to_string(c[check_status::skipped]) + " skipped, " +
           std::to_string(c[check_status::warning]) + " warning(s)";
}

nlohmann::json report_json(const validation_settings& settings, const std::vector<check_report>& reports,
                           int exit_status) {
    nlohmann::json checks = nlohmann::json::array();
    status_counts counts;
    for (const check_report& report : reports) {
        nlohmann::json entry = to_json(report.result);
        entry["name"] = report.check->name;
        checks.push_back(entry);
        counts.add(report.result.status);
    }
    nlohmann::json totals = nlohmann::json::object();
    // The list is spelled out so that a status nobody had still appears, as 0; a new status must
    // be added here too.
    for (check_status status : {check_status::passed, check_status::failed, check_status::crashed, check_status::timed_out,
                                check_status::skipped, check_status::warning}) {
        totals[status_name(status)] = counts[status];
    }
    return {{"library", settings.library.string()},
            {"layout_dir", settings.layout_dir.string()},
            {"facility", settings.facility_file.string()},
            {"seed", settings.seed},
            {"events", settings.events},
            {"checks", checks},
            {"counts", totals},
            {"exit_status", exit_status}};
}

void write_check_list(std::ostream& out) {
    for (const check_definition& check : all_checks()) {
        // A name beyond 24 characters pushes its summary right; beyond 63 it is cut.
        char name[64];
        std::snprintf(name, sizeof name, "%-24s", check.name);
        out << name << " " << check.summary << "\n";
    }
}

}  // namespace vrix_host::validate
