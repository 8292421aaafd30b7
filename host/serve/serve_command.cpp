/*
 * Defines the "serve" subcommand and turns its options into a supervised session. The constructor
 * registers the options, parsing the command line fills the options object, and then chosen tells
 * whether the subcommand was used and run does the work. run replaces each path left empty by its
 * default, opens the JSON trace file if one was asked for, and returns the supervisor's status as
 * its own.
 */
#include "serve/serve_command.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "serve/serve_settings.h"
#include "serve/supervised_serve.h"

namespace vrix_host::serve {

// The initial values are the defaults for options not given. An empty string means "not given" for
// the paths, and run puts the real default in its place.
struct serve_options {
    int port = 8080;
    std::string bind = "127.0.0.1";
    std::string library;
    std::string facility;
    std::string layout_dir;
    std::string assets;
    std::string trace_json;
    bool trace = false;
    bool paused = false;
    bool no_table = false;
    double timeout_s = 10;
};

namespace {

// Promises about the outcome words and exit statuses that scripts may rely on; keep it in step
// with what the supervisor returns.
const char* const serve_footer = R"(The page shows the panel drawn from its layout, live: click list rows, buttons, toggles
and menu entries (or use the keys shown on them; arrow keys move through a focused list),
route crosspoints and set alarm states from outside the panel, watch the exchange trace,
run, pause or step the virtual clock, and download the session as a scenario that
`vrix_host run` plays.

The session runs under the supervisor: a script that crashes, or does not return from one
call within --timeout-s, ends it with a report of what it was doing (!! CRASH: or !! HANG:),
the summary line and exit status 1. The JSON trace (--trace-json) ends with a record of type
"summary" in every case: the counts, the outcome (PASSED, FAILED, STOPPED, CRASHED or HUNG)
and the exit status.

Exit status:
  0  the session ended (SIGINT or SIGTERM) and the protocol ledger is clean
  1  the script broke the protocol during the session, or it crashed or hung
  2  unusable input: a bad option, a facility or layout file that cannot be used, a library
     that does not load, or an address or port that cannot be listened on (one in use))";

}  // namespace

// Looks for index.html beside the program first, then in the installed place. When neither has it,
// the first folder is returned all the same, so the result is not proof that the page exists.
std::filesystem::path default_page_folder(const std::filesystem::path& program_folder,
                                          const std::filesystem::path& installed) {
    namespace fs = std::filesystem;
    const fs::path built = program_folder / "serve";
    std::error_code error;
    // The error_code form returns false instead of throwing when the path cannot be examined.
    if (fs::is_regular_file(built / "index.html", error)) return built;
    // Joining keeps an absolute installed path as it is and puts a relative one under the
    // program's folder; "bin" with "../share/page" becomes "share/page".
    const fs::path kit = (program_folder / installed).lexically_normal();
    if (!installed.empty() && fs::is_regular_file(kit / "index.html", error)) return kit;
    return built;
}

// default_library_ is built from here_, so here_ must stay declared before it in the class. The
// help text below then reads the finished default_library_.
serve_command::serve_command(CLI::App& app, std::filesystem::path program_folder, const char* default_library)
    : here_(std::move(program_folder)), default_library_(here_ / default_library),
      options_(std::make_unique<serve_options>()) {
    command_ = app.add_subcommand("serve", "Run the panel live in a web page: the panel drawn from its layout, "
                                           "operated with mouse and keyboard, the routers and the trace beside it.");
    // The parser keeps references to these fields and writes to them later, while parsing. They
    // live on the heap so that their addresses hold, and this object must outlive the parse.
    serve_options& o = *options_;
    command_->add_option("--port", o.port, "The port to listen on (0: any free one)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    command_->add_option("--bind", o.bind, "The address to listen on; another than 127.0.0.1 lets other "
                                           "machines reach the panel")
        ->capture_default_str();
    // Two names for one option; both fill the same field.
    command_->add_option("--panel,--library", o.library,
                         "The panel script library (default: " + default_library_.filename().string() +
                             " beside this program)")
        ->type_name("LIBRARY");
    command_->add_option("--facility", o.facility,
                         "The facility file (default: facilities/j8_default.json beside this program)")
        ->type_name("FILE");
    command_->add_option("--layout-dir", o.layout_dir,
                         "The path given to the script, where its layout file and images are (default: this "
                         "program's folder)")
        ->type_name("DIR");
    command_->add_option("--assets", o.assets,
                         "The page's files (default: serve/ beside this program, or where the kit installs them)")
        ->type_name("DIR");
    command_->add_option("--trace-json", o.trace_json, "Also write the trace to FILE as JSON Lines")->type_name("FILE");
    command_->add_flag("--trace", o.trace, "Also print the exchange trace on standard output");
    command_->add_flag("--paused", o.paused, "Start with the virtual clock paused (it runs in real time otherwise)");
    command_->add_flag("--no-table", o.no_table, "Do not print the final panel at the end");
    // The default shown in the help is written by hand, so it must change together with timeout_s
    // in serve_options. Negative values are turned down during parsing.
    command_->add_option("--timeout-s", o.timeout_s,
                         "The longest one call of the script (its entry function, a notification, its destructor) "
                         "may run before the session is stopped as hung; 0: no limit")
        ->type_name("SECONDS")
        ->default_str("10")
        ->check(CLI::NonNegativeNumber);
    command_->footer(serve_footer);
}

// Defined here because unique_ptr needs the complete serve_options to delete it.
serve_command::~serve_command() = default;

// Has a meaning only after the application has parsed its command line; before that it is false.
bool serve_command::chosen() const {
    return command_->parsed();
}

int serve_command::run() const {
    const serve_options& o = *options_;
    serve_settings settings;
    settings.library = o.library.empty() ? default_library_ : std::filesystem::path(o.library);
    settings.facility = o.facility.empty() ? here_ / "facilities" / "j8_default.json" : std::filesystem::path(o.facility);
    settings.layout_dir = o.layout_dir.empty() ? here_ : std::filesystem::path(o.layout_dir);
    settings.assets = o.assets.empty() ? default_page_folder(here_, VRIX_INSTALLED_PAGE) : std::filesystem::path(o.assets);
    // Records whether the user named a path, not whether it differs from the default: giving the
    // default path explicitly still counts as given.
    settings.library_given = !o.library.empty();
    settings.facility_given = !o.facility.empty();
    settings.layout_dir_given = !o.layout_dir.empty();
    settings.bind = o.bind;
    settings.port = o.port;
    settings.paused = o.paused;
    settings.table = !o.no_table;

    supervised_serve_output output;
    output.trace = o.trace;
    // Fractions of a second are kept to the nearest millisecond: 0.25 becomes 250. A value of 0
    // stays 0, which means no limit.
    output.call_timeout = std::chrono::milliseconds(static_cast<int64_t>(std::llround(o.timeout_s * 1000)));
    if (!o.trace_json.empty()) {
        // Opened before the session, so a path that cannot be written ends the command before any
        // script runs. An existing file is emptied, and the descriptor is not passed on to a
        // program started with exec.
        output.json_fd = ::open(o.trace_json.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (output.json_fd < 0) {
            std::cerr << "vrix_host: cannot write the JSON trace to " << o.trace_json << ": " << std::strerror(errno)
                      << "\n";
            return exit_unusable;
        }
    }
    const int status = run_serve_supervised(settings, output, std::cerr);
    // This function opened the descriptor, so it closes it, and only once the supervisor has
    // returned and the trace is finished.
    if (output.json_fd >= 0) ::close(output.json_fd);
    return status;
}

}  // namespace vrix_host::serve
