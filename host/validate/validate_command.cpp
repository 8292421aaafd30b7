/*
 * Turns the parsed options of the validate command into settings, picks the checks and runs them,
 * ending in an exit status. Input problems are looked for step by step before a check starts and
 * give exit_unusable with a line on err. After that control goes one of two ways: a single named
 * check in this process, or run_all, which hands the chosen checks to run_checks and reports on
 * them. Both ways sum up the results and write the same kind of JSON report.
 */
#include "validate/validate_command.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "model/input_error.h"
#include "validate/validation_report.h"

namespace vrix_host::validate {

namespace fs = std::filesystem;

namespace {

// Gives no pattern for an empty text, which means no filter. The message is written here, where
// the option's name is known; the exception is passed on so that validate_command only has to
// choose the exit status.
std::optional<std::regex> pattern(const std::string& text, const char* option, std::ostream& err) {
    if (text.empty()) return std::nullopt;
    try {
        return std::regex(text, std::regex::ECMAScript);
    } catch (const std::regex_error& error) {
        err << "vrix_host validate: " << option << " " << text << " is not a regular expression: " << error.what() << "\n";
        throw;
    }
}

int run_all(const validation_settings& settings, const std::vector<const check_definition*>& chosen, bool only_failed,
            std::ofstream& json, std::ostream& out, std::ostream& err);

}  // namespace

int validate_command(const validate_options& o, std::ostream& out, std::ostream& err) {
    if (o.list) {
        write_check_list(out);
        return exit_clean;
    }

    validation_settings settings;
    settings.program = o.program;
    settings.library = o.library;
    settings.layout_dir_given = !o.layout_dir.empty();
    settings.layout_dir = settings.layout_dir_given ? o.layout_dir : o.default_layout_dir;
    settings.facility_given = !o.facility.empty();
    settings.facility_file = settings.facility_given ? o.facility : o.default_facility;
    settings.seed = o.seed;
    settings.events = o.events;
    settings.call_timeout = std::chrono::seconds(o.timeout_s);
    settings.max_us = o.max_us;
    settings.max_load_ms = o.max_load_ms;
    // hardware_concurrency() may return 0 when the number is not known, so at least one job is
    // set.
    settings.jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    // With an error code the file system queries below return false instead of throwing, so a path
    // that cannot be examined gets the same message as a missing one.
    std::error_code error;
    if (o.library.empty()) {
        err << "vrix_host validate: LIBRARY is required (or --list)\n";
        return exit_unusable;
    }
    if (!fs::exists(settings.library, error)) {
        err << "vrix_host validate: the library " << settings.library.string() << " does not exist\n";
        return exit_unusable;
    }
    if (fs::is_directory(settings.library, error)) {
        err << "vrix_host validate: the library " << settings.library.string() << " is a directory\n";
        return exit_unusable;
    }
    if (!fs::is_directory(settings.layout_dir, error)) {
        err << "vrix_host validate: the layout folder " << settings.layout_dir.string() << " is not a directory\n";
        return exit_unusable;
    }
    // The number of jobs is not tested, because 0 or less already means one per hardware thread.
    if (o.events < 1 || o.timeout_s < 1 || o.max_us < 1 || o.max_load_ms < 1) {
        err << "vrix_host validate: --events, --timeout-s, --max-us and --max-load-ms take a number of 1 or more\n";
        return exit_unusable;
    }
    try {
        settings.facility = load_facility(settings.facility_file);
    } catch (const input_error& e) {
        err << "vrix_host validate: " << e.what() << "\n";
        return exit_unusable;
    }

    std::vector<const check_definition*> chosen;
    try {
        const std::optional<std::regex> include = pattern(o.include, "--include", err);
        const std::optional<std::regex> exclude = pattern(o.exclude, "--exclude", err);
        for (const check_definition& check : all_checks()) {
            // The search matches anywhere in the name, and exclusion wins: "stream" included with
            // "random" excluded drops "random-operator-stream".
            if (include && !std::regex_search(check.name, *include)) continue;
            if (exclude && std::regex_search(check.name, *exclude)) continue;
            chosen.push_back(&check);
        }
    } catch (const std::regex_error&) {
        return exit_unusable;
    }

    std::ofstream json;
    if (!o.json_file.empty()) {
        // Opened before the checks run, so that a path that cannot be written shows at once and
        // not after a long run. It also empties an earlier report.
        json.open(o.json_file, std::ios::binary | std::ios::trunc);
        if (!json) {
            err << "vrix_host validate: cannot write the JSON report to " << o.json_file << "\n";
            return exit_unusable;
        }
    }

    // The check is looked up by its name and not in chosen, so the two filters do not apply to it,
    // and this comes before the test for an empty choice.
    if (!o.in_process.empty()) {
        const check_definition* check = find_check(o.in_process);
        if (check == nullptr) {
            err << "vrix_host validate: there is no check " << o.in_process << " (vrix_host validate --list)\n";
            return exit_unusable;
        }
        const check_result result = run_in_process(settings, *check, &out);
        out.flush();
        write_report(out, {check, result}, false);
        status_counts counts;
        counts.add(result.status);
        out << summary_line(counts) << "\n";
        const int status = counts.any_failure() ? exit_failed : exit_clean;
        // The replace handler puts the Unicode replacement character where text is not valid
        // UTF-8; the strict default would throw and lose the report.
        if (json.is_open()) json << report_json(settings, {{check, result}}, status).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return status;
    }
    if (chosen.empty()) {
        err << "vrix_host validate: --include and --exclude leave no check to run (vrix_host validate --list)\n";
        return exit_unusable;
    }

    try {
        return run_all(settings, chosen, o.only_failed, json, out, err);
    } catch (const std::exception& error) {
        err << "vrix_host validate: cannot run the checks: " << error.what() << "\n";
        return exit_failed;
    }
}

namespace {

int run_all(const validation_settings& settings, const std::vector<const check_definition*>& chosen, bool only_failed,
            std::ofstream& json, std::ostream& out, std::ostream& err) {
    if (const std::string problem = preflight(settings); !problem.empty()) {
        err << "vrix_host validate: " << problem << "\n";
        return exit_unusable;
    }

    out << "Validating " << settings.library.string() << " (layout folder " << settings.layout_dir.string()
        << ", facility " << settings.facility_file.string() << "): " << chosen.size() << " check(s), " << settings.jobs
        << " at a time\n";
    out.flush();
    // Also handed to run_checks, so the totals, the JSON report and the exit status come from the
    // same code whichever side calls it.
    auto finish = [&](const std::vector<check_report>& reports) {
        status_counts all;
        for (const check_report& r : reports) all.add(r.result.status);
        const int status = all.any_failure() ? exit_failed : exit_clean;
        out << summary_line(all) << "\n";
        out.flush();
        if (json.is_open()) {
            json << report_json(settings, reports, status).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                 << "\n";
            json.flush();
        }
        return status;
    };
    const std::vector<check_report> reports = run_checks(
        settings, chosen,
        [&](const check_report& report) {
            write_report(out, report, only_failed);
            // Flushed per report, so progress shows while later checks are still running.
            out.flush();
        },
        finish);
    return finish(reports);
}

}  // namespace

}  // namespace vrix_host::validate
