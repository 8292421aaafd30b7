// vrix_host: the emulated host. Runs a panel script library without the facility's hardware,
// driven by a scenario file, and prints the exchange trace and the final panel.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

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
// A string literal rather than a variable, because the help texts below join it to the literals
// next to it and main() appends it to a path. A name computed at run time would not fit those
// uses.
#define J8_PANEL_LIBRARY "libj8_xy.so"
#endif

#include "model/input_error.h"
#include "model/message_text.h"
#include "model/trace.h"
#include "scenario/scenario_check.h"
#include "scenario/scenario_parser.h"
#include "scenario/scenario_runner.h"
#include "scenario/supervised_run.h"
#if defined(VRIX_HOST_SERVE)
#include "serve/serve_command.h"
#endif
#include "validate/validate_command.h"

namespace {

namespace fs = std::filesystem;
using namespace vrix_host;

// The folder of this program: the build puts the J8 panel library, its layout and images and
// the default facility beside it.
fs::path program_folder(const char* argv0) {
    // Each way of finding the program falls through to the next when it fails. The filesystem
    // calls take this error code so that a failure is a value to test here and not an exception.
    std::error_code error;
#if defined(_WIN32)
    wchar_t module[MAX_PATH];
    // The call returns 0 on failure and the full buffer size when the path was cut off, so a
    // length equal to MAX_PATH is refused too. With a MAX_PATH of 260 the longest path accepted
    // has 259 characters.
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return fs::path(std::wstring(module, length)).parent_path();
#endif
    // The link exists on Linux and names the running executable whatever the working directory is.
    // Where it cannot be read, the name the program was started with is used instead.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error && !self.empty()) return self.parent_path();
    // This resolves argv0 against the working directory and does no PATH search: a bare
    // "vrix_host" started in /tmp gives /tmp. If even this fails the answer is ".", so the caller
    // always gets a usable path.
    const fs::path given = fs::absolute(argv0, error);
    return error ? fs::path(".") : given.parent_path();
}

// The option if given, else the scenario's directive (relative to the scenario's folder), else
// the default.
fs::path chosen(const std::string& option, const std::optional<fs::path>& directive, const fs::path& folder,
                const fs::path& fallback) {
    // An empty string stands for an option that was not given. A path from the command line is
    // returned as typed, so a relative one stays relative to the working directory, unlike a
    // relative directive.
    if (!option.empty()) return option;
    // With folder "scenes" and the directive "../lib/a.so" the result is "scenes/../lib/a.so". The
    // path is not normalised and nothing here tests that it exists.
    if (directive) return directive->is_absolute() ? *directive : folder / *directive;
    return fallback;
}

// Opens FILE for the JSON trace, emptied; -1 when it cannot be written.
int open_for_writing(const std::string& path) {
#if defined(_WIN32)
    // The binary flag keeps each newline of the trace a single byte; in text mode the Windows
    // runtime would write a carriage return before it.
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    // O_CLOEXEC keeps the descriptor from passing into a program started with exec, and the
    // process's umask narrows the mode 0666. On failure errno is left set, and main() reads it for
    // its message.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
#endif
}

// For descriptors from open_for_writing(): main() tests for a negative value before it calls this.
void close_file(int fd) {
#if defined(_WIN32)
    _close(fd);
#else
    ::close(fd);
#endif
}

// False for a descriptor redirected to a file or a pipe. main() asks about 1 and 2, standard
// output and standard error, to decide on the progress line.
bool is_a_terminal(int fd) {
#if defined(_WIN32)
    return _isatty(fd) != 0;
#else
    return isatty(fd) != 0;
#endif
}

// The legend of the trace and the summary: at the top of the help of vrix_host and of 'run'.
const char* const legend = R"(Reading the trace of 'run':
  == FILE:LINE: STEP  a step of the scenario; '== load' and '== unload': the script is made,
                      destroyed
  << NOTIFICATION     what the host delivers to the script: a control event, router report,
                      timer tick or host query
     > COMMAND        a command the script sent, then => "REPLY": the host's reply, with
                      (kept) when the host keeps the reply and the script must not hand it back
     answer, debug:   the script's answer to a host query; a debug line of the script
  -- NOTE             a note of the scenario, or of the host about what it did
  !! warning: ...     a command the host could not use (no reply; fails the run with --strict)
  !! BREACH: ...      a breach of the callback protocol by the script; fails the run
     ok, FAIL         an expectation that held, that failed (with what was found instead)
     FAIL ...: not possible: ...
                      an operator action the host could not carry out (a disabled control, a
                      panel not shown, a wait that needs more ticks than --max-ticks); fails
                      the run, counted as an action, not as an expectation
  !! CRASH: ...       the script crashed: the signal, what it was handling, the virtual time
                      and the scenario line, after the trace up to its last command; the run
                      ends there with the summary and exit status 1
  !! HANG: ...        one call of the script did not return within --timeout-s; as a crash
The summary line counts the expectations and those that failed, the operator actions that were
not possible ("N action(s) not possible", only when there were such), the warnings, the
protocol breaches, and the reply buffers: given to the script, handed back by it, and the null
hand-backs (no fault). The JSON trace (--trace-json) has the same events, an action that was
not possible as type "refused", and ends with a record of type "summary": the counts, the
outcome (PASSED, FAILED, STOPPED, CRASHED or HUNG), the exit status, and for a run that did not
end by itself the problem; also after a crash or a hang.
)";

// The raw string is closed and reopened around J8_PANEL_LIBRARY because a macro is not expanded
// inside a literal; the compiler joins the pieces into one text. Keep the parenthesis and quote
// pairs around each use when editing.
const char* const footer = R"(Example, the J8 panel's demo on the default facility:
  vrix_host run panels/J8/j8_xy/scenarios/demo.scenario
  vrix_host check panels/J8/j8_xy/scenarios/demo.scenario --list
The J8 panel live in a web page (vrix_host serve --help):
  vrix_host serve
A panel script through the validator's protocol checks (vrix_host validate --help):
  vrix_host validate build/native/bin/)" J8_PANEL_LIBRARY R"(

Exit status:
  0  every expectation held and the protocol ledger is clean
  1  an expectation failed, an operator action was not possible, the script broke the
     protocol (a warning too, with --strict), or it crashed or hung
  2  unusable input: a bad option, a scenario, facility or layout file that cannot be read,
     a step naming a control, row or device that does not exist, or a library that does not
     load or lacks load_vrix_client_script

Without options the J8 panel built beside this program is run: )" J8_PANEL_LIBRARY R"(, its layout
J8_xy.vrix_ui and images from this program's folder, and facilities/j8_default.json.
The scenario language and the file formats: docs/scenarios.md and docs/host.md.)";

}  // namespace

// Declares the commands and their options, parses the arguments, then hands over to the one
// command chosen: serve, check and validate are tested in turn and what remains is 'run'. Each of
// them returns its own exit status. Input refused here, before a command has started its work, is
// reported on standard error and ends with exit_unusable.
int main(int argc, char** argv) {
    // Found before any option is read, since the default library, layout folder and facility of
    // several commands are built from it. argc may be 0, and argv[0] is then no name to use.
    const fs::path here = program_folder(argc > 0 ? argv[0] : "vrix_host");

    CLI::App app(std::string("vrix_host: the emulated host. Loads a panel script library, answers its commands from a\n"
                             "facility file and a panel layout, and plays a scenario of operator actions against it.\n\n") +
                     legend,
                 "vrix_host");
    app.set_version_flag("--version", "vrix_host 0.1.0");
    // An argument that begins with '/' is a path, also on Windows (where CLI11 would otherwise
    // take it for a "/option"): under wine, Unix paths are given as they are.
    app.allow_windows_style_options(false);
    // Exactly one command must be given. The end of main() depends on this: once the other
    // commands have been ruled out it plays a scenario without asking whether 'run' was parsed.
    app.require_subcommand(1);
    app.footer(footer);

    CLI::App* run = app.add_subcommand("run", "Play a scenario: print the exchange trace, check the "
                                              "expectations, then print the final panel.");
    run->description(std::string("vrix_host run: plays a scenario. Prints the exchange trace, checks the expectations,\n"
                                 "then prints the final panel and the summary.\n\n") +
                     legend);
    // The options below are bound to these variables by reference and app.parse() fills them in,
    // so they must live until then. A variable whose option is absent keeps the value it has here,
    // and for the paths that is the empty string chosen() takes as not given.
    std::string scenario_path;
    std::string library;
    std::string facility;
    std::string layout_dir;
    std::string trace_json;
    bool quiet = false;
    bool strict = false;
    bool no_table = false;
    bool every_report = false;
    // A floating-point number, so that fractions of a second can be given; it becomes whole
    // milliseconds further down.
    double timeout_s = 10;
    int64_t max_ticks = timer_service::maxTicksPerAdvance;
    run->add_option("SCENARIO", scenario_path, "The scenario file to play")->required()->type_name("FILE");
    // Two spellings of one option, both writing to the same variable.
    run->add_option("--library,--panel", library,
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
    run->add_flag("-q,--quiet", quiet,
                  "Print only failures, warnings, breaches and the summary (no trace, no final table)");
    run->add_flag("--strict", strict, "Let protocol warnings fail the run too");
    run->add_flag("--no-table", no_table, "Do not print the final panel");
    run->add_flag("--every-report", every_report,
                  "Write every router report in the trace; without it, a run of reports that made the "
                  "script send nothing is written as one line");
    // default_str() sets only the text shown in the help. The value in force comes from the
    // initialiser of timeout_s, so a new default has to be written in both places. The check lets
    // 0 through because it means no limit.
    run->add_option("--timeout-s", timeout_s,
                    "The longest one call of the script (its entry function, a notification, its destructor) may "
                    "run before the host stops the run as hung; 0: no limit")
        ->type_name("SECONDS")
        ->default_str("10")
        ->check(CLI::NonNegativeNumber);
    // The same constant initialises max_ticks and is printed as the default, which keeps the two
    // equal. Unlike the timeout, 0 is refused by the parser.
    run->add_option("--max-ticks", max_ticks,
                    "The most timer ticks one 'wait' delivers; a wait that needs more fails the run there")
        ->type_name("N")
        ->default_str(std::to_string(timer_service::maxTicksPerAdvance))
        ->check(CLI::PositiveNumber);
    run->footer(footer);

    CLI::App* check = app.add_subcommand("check", "Resolve every name in a scenario (panels, controls, rows, "
                                                  "routers, sources, destinations, statesheets, images) against "
                                                  "the layout and the facility, without loading a script.");
    std::string check_path;
    std::string check_facility;
    std::string check_layout_dir;
    std::vector<std::string> check_layouts;
    bool list = false;
    // Not marked as required, because 'check --list' is valid without a scenario. The case where
    // both are absent is caught after the parse.
    check->add_option("SCENARIO", check_path, "The scenario file to check (none with --list: only list)")
        ->type_name("FILE");
    check->add_option("--facility", check_facility,
                      "The facility file (default: the scenario's 'facility', else facilities/j8_default.json "
                      "beside this program)")
        ->type_name("FILE");
    check->add_option("--layout-dir", check_layout_dir,
                      "The folder whose *.vrix_ui layout files hold the panels (default: the scenario's "
                      "'layout-dir', else this program's folder)")
        ->type_name("DIR");
    // Bound to a vector, so the option can be repeated: "--layout a --layout b" yields two entries
    // in that order.
    check->add_option("--layout", check_layouts, "A layout file that holds the panels, instead of the folder's")
        ->type_name("FILE");
    check->add_flag("--list", list, "List the panels' controls (with the rows of lists and the entries of menus) and the facility's devices");
    check->footer(R"(Example, the J8 panel's demo against the layout and facility beside this program:
  vrix_host check panels/J8/j8_xy/scenarios/demo.scenario
  vrix_host check --list

Exit status:
  0  every name resolves
  2  a name does not resolve, or a scenario, facility or layout file cannot be used)");

#if defined(VRIX_HOST_SERVE)
    // Constructed with the app before the parse, and asked through chosen() only after it.
    const serve::serve_command serve(app, here, J8_PANEL_LIBRARY);
#else
    // The command stays registered so that 'serve' gets a message about this build and not one
    // about an unknown word. allow_extras() lets whatever follows it through the parser, which
    // would otherwise complain about those arguments first.
    CLI::App* serve = app.add_subcommand("serve", "Not in this build: the panel in a web page");
    serve->allow_extras();
#endif

    // The options write straight into the fields of this object, and an option that is absent
    // leaves its field as validate_options initialises it. The defaults quoted in the help texts
    // below are plain words, so they must be kept in step with those initial values by hand.
    validate::validate_options validation;
    CLI::App* validate = app.add_subcommand(
        "validate", "Run a panel script library through a battery of protocol checks, each in a child process of its "
                    "own; say exactly what the script did wrong, and how to replay it.");
    // Not marked as required, unlike the SCENARIO of 'run', so that 'validate --list' passes the
    // parser without a library.
    validate->add_option("LIBRARY", validation.library, "The panel script library to check")->type_name("LIBRARY");
    validate->add_flag("--list", validation.list, "List every check with what it tries, and stop");
    validate->add_option("--layout-dir", validation.layout_dir,
                         "The path given to the script, where its layout file and images are (default: this "
                         "program's folder)")
        ->type_name("DIR");
    validate->add_option("--facility", validation.facility,
                         "The facility file (default: facilities/j8_default.json beside this program)")
        ->type_name("FILE");
    validate->add_option("--include", validation.include, "Run only the checks whose name this regular expression finds")
        ->type_name("REGEX");
    validate->add_option("--exclude", validation.exclude, "Leave out the checks whose name this regular expression finds")
        ->type_name("REGEX");
    validate->add_option("--seed", validation.seed, "The seed of the random operator stream (default 1)")->type_name("N");
    validate->add_option("--events", validation.events, "Operator actions in the random stream (default 1000)")->type_name("N");
    validate->add_option("--timeout-s", validation.timeout_s,
                         "The longest one call of the script may take before its check is timed-out (default 10)")
        ->type_name("N");
    validate->add_option("--max-us", validation.max_us,
                         "Warn when a call of the script takes longer than this on average, in microseconds (default 500)")
        ->type_name("N");
    validate->add_option("--max-load-ms", validation.max_load_ms,
                         "The longest opening the library and starting the script may take (default 2000)")
        ->type_name("N");
    validate->add_option("-j,--jobs", validation.jobs, "Checks side by side (default: one per core)")->type_name("N");
    validate->add_option("--json", validation.json_file, "Also write the report as JSON to FILE")->type_name("FILE");
    validate->add_flag("--only-failed", validation.only_failed, "Report only the checks that failed, crashed or timed out");
    validate->add_option("--in-process", validation.in_process,
                         "Run the one check NAME in this process, with no child and no watchdog, printing the exchange "
                         "trace: for a debugger")
        ->type_name("NAME");
    validate->footer(R"(Exit status: 0 when nothing failed, crashed or timed out; 1 otherwise; 2 for unusable input
(options, a library that does not exist or load, a facility or layout file that cannot be used).
The checks: vrix_host validate --list, and docs/validate.md.
Example: vrix_host validate build/native/bin/libj8_xy.so -j 4)");

    // CLI11 would answer a missing command, and a word that is not one, with "A subcommand is
    // required".
    std::string commands;
    // The filter accepts everything on purpose: called without one, CLI11 returns only the
    // commands that were parsed, and none has been at this point. All commands must therefore be
    // registered above this line to be named in the messages.
    const std::vector<CLI::App*> subcommands = app.get_subcommands([](CLI::App*) { return true; });
    for (std::size_t i = 0; i < subcommands.size(); ++i) {
        // The first name is tested for before the last, so a single command would get no "or".
        // With the four commands of a build without VRIX_HOST_SERVE the text is 'run', 'check',
        // 'serve' or 'validate'.
        commands += (i == 0 ? "'" : i + 1 == subcommands.size() ? " or '" : ", '") + subcommands[i]->get_name() + "'";
    }
    // This must come before the next test, which reads argv[1].
    if (argc < 2) {
        std::cerr << "vrix_host: give a command: " << commands << " (vrix_host --help)\n";
        return scenario::exit_unusable;
    }
    // An argument that begins with '-', such as --help or --version, is left to the parser.
    // Anything else in first place has to be a command.
    if (argv[1][0] != '-') {
        try {
            // Called only for the exception it throws on an unknown name; the command it returns
            // is not needed here.
            app.get_subcommand(argv[1]);
        } catch (const CLI::OptionNotFound&) {
            std::cerr << "vrix_host: '" << escaped(argv[1], 60) << "' is not a command; the commands are " << commands
                      << " (vrix_host --help)\n";
            return scenario::exit_unusable;
        }
    }
    try {
        // CLI11 reports --help and --version by throwing as well, so the handler below also serves
        // requests that succeed.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // exit() prints the help, the version or the error and returns 0 for the first two. CLI11
        // has a different number for each kind of error; they are all turned into the one status
        // the help text promises for unusable input.
        const int status = app.exit(error);
        return status == 0 ? 0 : scenario::exit_unusable;
    }
#if defined(VRIX_HOST_SERVE)
    if (serve.chosen()) return serve.run();
#else
    if (serve->parsed()) {
        std::cerr << "vrix_host: this build has no 'serve' (the Windows form leaves it out); use 'run'\n";
        return scenario::exit_unusable;
    }
#endif

    if (check->parsed()) {
        // The parser cannot express "one of the two", so the rule is enforced here.
        if (check_path.empty() && !list) {
            std::cerr << "vrix_host: check needs a SCENARIO, or --list (vrix_host check --help)\n";
            return scenario::exit_unusable;
        }
        // Stays empty for --list without a scenario, and check_scenario() is handed the empty
        // optional in that case. The folder then keeps its ".", which has no effect because there
        // are no directives to resolve against it.
        std::optional<scenario::scenario_file> checked;
        fs::path folder = ".";
        if (!check_path.empty()) {
            try {
                checked = scenario::load_scenario(check_path);
            } catch (const input_error& error) {
                std::cerr << "vrix_host: " << error.what() << "\n";
                return scenario::exit_unusable;
            }
            // Directives in the scenario are relative to its own folder, so the same scenario
            // works from any working directory.
            folder = checked->folder;
        }
        scenario::check_settings settings;
        // Stands in for a directive when no scenario was loaded, so that chosen() goes on to its
        // fallback. A plain 'check --list' thus uses the facility and the layout folder beside the
        // program.
        const std::optional<fs::path> none;
        settings.facility = chosen(check_facility, checked ? checked->facility : none, folder,
                                   here / "facilities" / "j8_default.json");
        settings.layout_dir = chosen(check_layout_dir, checked ? checked->layout_dir : none, folder, here);
        // Paths from the command line are passed on as typed. Without --layout the list stays
        // empty, and the layout folder set above is what names the layouts.
        for (const std::string& layout : check_layouts) settings.layouts.emplace_back(layout);
        settings.list = list;
        return scenario::check_scenario(checked, settings, std::cout, std::cerr);
    }

    if (validate->parsed()) {
        // There is no scenario here and so no directive to weigh, which is why chosen() is not
        // used. The defaults travel in fields of their own next to the options, and
        // validate_command() receives both.
        validation.program = argc > 0 ? argv[0] : "vrix_host";
        validation.default_layout_dir = here.string();
        validation.default_facility = (here / "facilities" / "j8_default.json").string();
        return validate::validate_command(validation, std::cout, std::cerr);
    }

    // Only 'run' gets this far. The variable has the name of the namespace, yet scenario:: below
    // still means the namespace, because a name before "::" is looked up among namespaces and
    // types only.
    scenario::scenario_file scenario;
    try {
        scenario = scenario::load_scenario(scenario_path);
    } catch (const input_error& error) {
        std::cerr << "vrix_host: " << error.what() << "\n";
        return scenario::exit_unusable;
    }

    scenario::run_settings settings;
    // For each of the three paths the option wins over the scenario's directive, and the directive
    // over what lies beside the program. The scenario must be loaded first, since it supplies both
    // the directives and the folder they are relative to.
    settings.library = chosen(library, scenario.library, scenario.folder, here / J8_PANEL_LIBRARY);
    settings.facility = chosen(facility, scenario.facility, scenario.folder, here / "facilities" / "j8_default.json");
    settings.layout_dir = chosen(layout_dir, scenario.layout_dir, scenario.folder, here);
    settings.quiet = quiet;
    settings.strict = strict;
    // The flag is negative and the setting positive, so the value is turned round: without
    // --no-table the final panel is asked for.
    settings.table = !no_table;
    settings.every_report = every_report;

    settings.max_ticks_per_wait = max_ticks;

    scenario::supervised_output output;
    // Rounded to the nearest millisecond, so 2.5 becomes 2500. Cutting off the fraction instead
    // would lose a millisecond whenever the product comes out just below a whole number.
    output.call_timeout = std::chrono::milliseconds(static_cast<int64_t>(std::llround(timeout_s * 1000)));
    // A progress line on a terminal, unless the trace itself goes there.
    output.progress = is_a_terminal(2) && (quiet || !is_a_terminal(1));
    if (!trace_json.empty()) {
        // Opened before the run starts, so a path that cannot be written ends the program before
        // the script library is loaded. An existing file is emptied at this moment, whatever the
        // run's outcome is.
        output.json_fd = open_for_writing(trace_json);
        if (output.json_fd < 0) {
            std::cerr << "vrix_host: cannot write the JSON trace to " << trace_json << ": " << std::strerror(errno)
                      << "\n";
            return scenario::exit_unusable;
        }
    }
    // The descriptor in output must stay open until this returns. The status becomes the exit
    // status of the program unchanged.
    const int status = scenario::run_supervised(scenario, settings, output, std::cerr);
    // Without --trace-json the field still has the initial value supervised_output gives it, and
    // that has to be negative for nothing to be closed here.
    if (output.json_fd >= 0) close_file(output.json_fd);
    return status;
}
