// vrix_host: the emulated host. Runs a panel script library without the facility's hardware,
// driven by a scenario file, and prints the exchange trace and the final panel.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

// The J8 panel library as the build names it beside this program.
#if defined(_WIN32)
#define J8_PANEL_LIBRARY "j8_xy.dll"
#else
#define J8_PANEL_LIBRARY "libj8_xy.so"
#endif

#include "model/input_error.h"
#include "model/trace.h"
#include "scenario/scenario_parser.h"
#include "scenario/scenario_runner.h"
#include "validate/validate_command.h"

namespace {

namespace fs = std::filesystem;
using namespace vrix_host;

// The folder of this program: the build puts the J8 panel library, its layout and images and
// the default facility beside it.
fs::path program_folder(const char* argv0) {
    std::error_code error;
#if defined(_WIN32)
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return fs::path(std::wstring(module, length)).parent_path();
#endif
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error && !self.empty()) return self.parent_path();
    const fs::path given = fs::absolute(argv0, error);
    return error ? fs::path(".") : given.parent_path();
}

// The option if given, else the scenario's directive (relative to the scenario's folder), else
// the default.
fs::path chosen(const std::string& option, const std::optional<fs::path>& directive, const fs::path& folder,
                const fs::path& fallback) {
    if (!option.empty()) return option;
    if (directive) return directive->is_absolute() ? *directive : folder / *directive;
    return fallback;
}

const char* const footer = R"(Example, the J8 panel's demo on the default facility:
  vrix_host run panels/J8/j8_xy/scenarios/demo.scenario

Exit status:
  0  every expectation held and the protocol ledger is clean
  1  an expectation failed, an operator action was not possible, or the script broke the
     protocol (a warning too, with --strict)
  2  unusable input: a bad option, a scenario, facility or layout file that cannot be read,
     a step naming a control, row or device that does not exist, or a library that does not
     load or lacks load_vrix_client_script

Without options the J8 panel built beside this program is run: )" J8_PANEL_LIBRARY R"(, its layout
J8_xy.vrix_ui and images from this program's folder, and facilities/j8_default.json.
The scenario language and the file formats: docs/scenarios.md and docs/host.md.)";

}  // namespace

int main(int argc, char** argv) {
    const fs::path here = program_folder(argc > 0 ? argv[0] : "vrix_host");

    CLI::App app("vrix_host: the emulated host. Loads a panel script library, answers its commands from a "
                 "facility file and a panel layout, and plays a scenario of operator actions against it.",
                 "vrix_host");
    app.set_version_flag("--version", "vrix_host 0.1.0");
    // An argument that begins with '/' is a path, also on Windows (where CLI11 would otherwise
    // take it for a "/option"): under wine, Unix paths are given as they are.
    app.allow_windows_style_options(false);
    app.require_subcommand(1);
    app.footer(footer);

    CLI::App* run = app.add_subcommand("run", "Play a scenario: print the exchange trace, check the "
                                              "expectations, then print the final panel.");
    std::string scenario_path;
    std::string library;
    std::string facility;
    std::string layout_dir;
    std::string trace_json;
    bool quiet = false;
    bool strict = false;
    bool no_table = false;
    bool every_report = false;
    run->add_option("SCENARIO", scenario_path, "The scenario file to play")->required()->type_name("FILE");
    run->add_option("--panel,--library", library,
                    "The panel script library (default: the scenario's 'library', else " J8_PANEL_LIBRARY " beside "
                    "this program)")
        ->type_name("LIBRARY");
    run->add_option("--facility", facility,
                    "The facility file (default: the scenario's 'facility', else facilities/j8_default.json "
                    "beside this program)")
        ->type_name("FILE");
    run->add_option("--layout-dir", layout_dir,
                    "The path given to the script, where its layout file and images are (default: the "
                    "scenario's 'layout-dir', else this program's folder)")
        ->type_name("DIR");
    run->add_option("--trace-json", trace_json, "Also write the trace to FILE as JSON Lines")->type_name("FILE");
    run->add_flag("-q,--quiet", quiet, "Print only failures, warnings, breaches and the summary");
    run->add_flag("--strict", strict, "Let protocol warnings fail the run too");
    run->add_flag("--no-table", no_table, "Do not print the final panel");
    run->add_flag("--every-report", every_report,
                  "Write every router report in the trace; without it, a run of reports that made the "
                  "script send nothing is written as one line");
    run->footer(footer);

    validate::validate_options check;
    CLI::App* validate = app.add_subcommand(
        "validate", "Run a panel script library through a battery of protocol checks, each in a child process of its "
                    "own; say exactly what the script did wrong, and how to replay it.");
    validate->add_option("LIBRARY", check.library, "The panel script library to check")->type_name("LIBRARY");
    validate->add_flag("--list", check.list, "List every check with what it tries, and stop");
    validate->add_option("--layout-dir", check.layout_dir,
                         "The path given to the script, where its layout file and images are (default: this "
                         "program's folder)")
        ->type_name("DIR");
    validate->add_option("--facility", check.facility,
                         "The facility file (default: facilities/j8_default.json beside this program)")
        ->type_name("FILE");
    validate->add_option("--include", check.include, "Run only the checks whose name this regular expression finds")
        ->type_name("REGEX");
    validate->add_option("--exclude", check.exclude, "Leave out the checks whose name this regular expression finds")
        ->type_name("REGEX");
    validate->add_option("--seed", check.seed, "The seed of the random operator stream (default 1)")->type_name("N");
    validate->add_option("--events", check.events, "Operator actions in the random stream (default 1000)")->type_name("N");
    validate->add_option("--timeout-s", check.timeout_s,
                         "The longest one call of the script may take before its check is timed-out (default 10)")
        ->type_name("N");
    validate->add_option("--max-us", check.max_us,
                         "Warn when a call of the script takes longer than this on average, in microseconds (default 500)")
        ->type_name("N");
    validate->add_option("--max-load-ms", check.max_load_ms,
                         "The longest opening the library and starting the script may take (default 2000)")
        ->type_name("N");
    validate->add_option("-j,--jobs", check.jobs, "Checks side by side (default: one per core)")->type_name("N");
    validate->add_option("--json", check.json_file, "Also write the report as JSON to FILE")->type_name("FILE");
    validate->add_flag("--only-failed", check.only_failed, "Report only the checks that failed, crashed or timed out");
    validate->add_option("--in-process", check.in_process,
                         "Run the one check NAME in this process, with no child and no watchdog, printing the exchange "
                         "trace: for a debugger")
        ->type_name("NAME");
    validate->footer(R"(Exit status: 0 when nothing failed, crashed or timed out; 1 otherwise; 2 for unusable input
(options, a library that does not exist or load, a facility or layout file that cannot be used).
The checks: vrix_host validate --list, and docs/validate.md.
Example: vrix_host validate build/native/bin/libj8_xy.so -j 4)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? 0 : scenario::exit_unusable;
    }

    if (validate->parsed()) {
        check.program = argc > 0 ? argv[0] : "vrix_host";
        check.default_layout_dir = here.string();
        check.default_facility = (here / "facilities" / "j8_default.json").string();
        return validate::validate_command(check, std::cout, std::cerr);
    }

    scenario::scenario_file scenario;
    try {
        scenario = scenario::load_scenario(scenario_path);
    } catch (const input_error& error) {
        std::cerr << "vrix_host: " << error.what() << "\n";
        return scenario::exit_unusable;
    }

    scenario::run_settings settings;
    settings.library = chosen(library, scenario.library, scenario.folder, here / J8_PANEL_LIBRARY);
    settings.facility = chosen(facility, scenario.facility, scenario.folder, here / "facilities" / "j8_default.json");
    settings.layout_dir = chosen(layout_dir, scenario.layout_dir, scenario.folder, here);
    settings.quiet = quiet;
    settings.strict = strict;
    settings.table = !no_table;
    settings.every_report = every_report;

    std::ofstream json_file;
    std::optional<json_lines_trace_writer> json_writer;
    if (!trace_json.empty()) {
        json_file.open(trace_json, std::ios::binary | std::ios::trunc);
        if (!json_file) {
            std::cerr << "vrix_host: cannot write the JSON trace to " << trace_json << "\n";
            return scenario::exit_unusable;
        }
        json_writer.emplace(json_file);
        settings.extra = &*json_writer;
    }
    return scenario::run_scenario(scenario, settings, std::cout, std::cerr);
}
