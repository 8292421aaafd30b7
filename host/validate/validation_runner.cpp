/*
 * Runs checks as supervised children that hand their results back through JSON files in a
 * temporary folder. run_checks starts children up to the job limit, waits for one to end, lets
 * result_of weigh its ending against its file, and passes reports on in list order whatever order
 * the children end in. The folder belongs to one call and has to outlive the children and the
 * reading of their files. run_in_process calls a check directly but fills in duration, replay
 * command and seed in the same way. preflight uses the same child-and-file pattern for a single
 * trial load.
 */
#include "validate/validation_runner.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>

#include "model/loader.h"
#include "supervisor/outcome_text.h"
#include "supervisor/supervised_child.h"
#include "validate/library_exports.h"

namespace vrix_host::validate {

namespace fs = std::filesystem;
using clock = std::chrono::steady_clock;

namespace {

// A folder of this run for the children's result files, removed when the run ends.
class work_folder {
public:
    work_folder() {
        std::random_device entropy;
        const fs::path base = fs::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate = base / ("vrix_validate-" + std::to_string(entropy()));
            std::error_code error;
            // False also means the folder already exists, so one left by another run is never
            // taken over; the next random name is tried instead.
            if (fs::create_directory(candidate, error)) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("cannot make a folder for the checks' results under " + base.string());
    }
    ~work_folder() {
        // The error_code form keeps a failed removal from throwing out of the destructor; the
        // folder is then left behind.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still used it.
    work_folder(const work_folder&) = delete;
    work_folder& operator=(const work_folder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Quotes a word for a POSIX shell unless all its characters are known to be plain. Inside single
// quotes only the quote itself needs care: it closes the text, adds an escaped quote and reopens,
// so it's becomes 'it'\''s'. An empty word becomes '' so that it still counts as an argument.
std::string shell_word(const std::string& word) {
    bool plain = !word.empty();
    for (char ch : word) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                        std::string_view("_-./=:+,@%").find(ch) != std::string_view::npos;
        plain = plain && ok;
    }
    if (plain) return word;
    std::string quoted = "'";
    for (char ch : word) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

// Runs a check's body in the child and writes its result to `file`.
int child_body(const validation_settings& settings, const check_definition& check, const fs::path& work,
               const fs::path& file, supervisor::status_board& board) {
    check_context context{settings, board, check.name, nullptr, work};
    check_result result;
    try {
        result = check.run(context);
    } catch (const std::exception& error) {
        // An exception becomes an ordinary failed result, so the child still ends with 0 and the
        // parent reads the message from the file.
        result.status = check_status::failed;
        result.message = std::string("the check could not go on: ") + error.what();
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Messages may hold bytes that are not valid UTF-8, on which a strict dump would throw;
    // `replace` puts a substitute character there.
    out << to_json(result).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    // Closing first flushes the buffer, so a write that fails only then still shows in the
    // stream's state and gives status 3, which result_of does not accept as a finished check.
    out.close();
    return out ? 0 : 3;
}

// Decides what a child's end means. The written result counts as the check's own only if the
// process also exited with 0; a signal or a timeout overrides whatever the file says.
check_result result_of(const supervisor::child_outcome& outcome, const fs::path& file) {
    check_result result;
    std::optional<check_result> written;
    if (std::ifstream in{file, std::ios::binary}) {
        try {
            // A missing file or JSON cut off halfway leaves `written` empty, which stands for a
            // check that never finished.
            written = result_from_json(nlohmann::json::parse(in));
        } catch (const nlohmann::json::exception&) {
        }
    }
    switch (outcome.how) {
    case supervisor::child_outcome::ending::exited:
        // Status 0 alone is not enough: a process that exits with 0 before writing its result is
        // reported as crashed, "before the check was done".
        if (written && outcome.exit_status == 0) return *written;
        result.status = check_status::crashed;
        result.message = "the check's process ended with status " + std::to_string(outcome.exit_status) +
                         (written ? " after the check was done" : " before the check was done");
        // The check's own verdict survives as a detail, so one that passed and then ended with
        // status 23 reads as crashed, with "the check found: passed" below.
        if (written) {
            result.details.push_back("the check found: " + std::string(status_name(written->status)) +
                                     (written->message.empty() ? "" : ": " + written->message));
        }
        if (outcome.exit_status == 23) {
            result.details.push_back("status 23 is that of LeakSanitizer: see its report of leaks on standard error");
        }
        return result;
    case supervisor::child_outcome::ending::signalled: result.status = check_status::crashed; break;
    case supervisor::child_outcome::ending::timed_out: result.status = check_status::timed_out; break;
    }
    result.message = supervisor::describe_ending(outcome);
    return result;
}

}  // namespace

// Names only what is needed to repeat the check, comparing with a default-built settings object to
// leave out untouched options. The timeout goes out in whole seconds, so 10500 ms would be written
// as 10.
std::string replay_command(const validation_settings& s, const check_definition& check) {
    const validation_settings defaults;
    std::string command = shell_word(s.program) + " validate " + shell_word(s.library.string());
    // The two paths are empty in `defaults`, so a comparison could not tell a given path from a
    // default one; the flags do.
    if (s.layout_dir_given) command += " --layout-dir " + shell_word(s.layout_dir.string());
    if (s.facility_given) command += " --facility " + shell_word(s.facility_file.string());
    if (s.call_timeout != defaults.call_timeout) {
        command += " --timeout-s " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(s.call_timeout).count());
    }
    if (s.max_load_ms != defaults.max_load_ms) command += " --max-load-ms " + std::to_string(s.max_load_ms);
    // Seed and event count are written even at their defaults, so the command itself shows which
    // random stream it repeats.
    if (check.seeded) command += " --seed " + std::to_string(s.seed) + " --events " + std::to_string(s.events);
    if (check.seeded && s.max_us != defaults.max_us) command += " --max-us " + std::to_string(s.max_us);
    // --include takes a regular expression; without the anchors a check named "load" would also
    // select one named "reload".
    return command + " --include " + shell_word("^" + std::string(check.name) + "$");
}

std::vector<check_report> run_checks(const validation_settings& settings, const std::vector<const check_definition*>& checks,
                                     const report_sink& on_report,
                                     const std::function<int(const std::vector<check_report>&)>& on_abnormal_end) {
    const work_folder work;
    std::vector<check_report> reports(checks.size());
    std::vector<bool> ended(checks.size(), false);
    std::size_t reported = 0;
    // Reports wait for their turn: if check 2 ends first nothing goes out, when 0 ends only 0
    // does, and when 1 ends both 1 and 2 follow.
    auto report_ready = [&] {
        while (reported < checks.size() && ended[reported]) on_report(reports[reported++]);
    };

    struct running {
        std::size_t index;
        supervisor::supervised_child child;
        clock::time_point started;
    };
    std::vector<running> busy;
    std::size_t next = 0;
    // At least one slot is needed, since with none no child would start and the loop below would
    // never end.
    const std::size_t jobs = static_cast<std::size_t>(settings.jobs > 0 ? settings.jobs : 1);

    auto finish = [&](std::size_t index, const supervisor::child_outcome& outcome, clock::time_point started) {
        const check_definition& check = *checks[index];
        // The file is found by the check's name, so names must differ within a run or two children
        // would write to the same file.
        check_result result = result_of(outcome, work.path() / (std::string(check.name) + ".json"));
        result.duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - started).count();
        result.peak_memory_kib = outcome.peak_memory_kib;
        if (is_failure(result.status)) result.replay = replay_command(settings, check);
        if (check.seeded) result.seed = settings.seed;
        reports[index] = {&check, std::move(result)};
        ended[index] = true;
    };

    while (next < checks.size() || !busy.empty()) {
        while (next < checks.size() && busy.size() < jobs) {
            const std::size_t index = next++;
            const check_definition& check = *checks[index];
            const fs::path file = work.path() / (std::string(check.name) + ".json");
            supervisor::child_options options;
            options.call_timeout = settings.call_timeout;
            const clock::time_point started = clock::now();
            // Windows: the body runs here and now; a crash or a hang ends the process, after
            // the reports so far and this one.
            options.on_abnormal_end = [&, index, started](const supervisor::child_outcome& outcome) {
                // Stored and marked as ended first, so that both the copy and report_ready below
                // include this check.
                finish(index, outcome, started);
                std::vector<check_report> so_far(reports.begin(), reports.begin() + static_cast<std::ptrdiff_t>(index) + 1);
                report_ready();
                return on_abnormal_end ? on_abnormal_end(so_far) : 1;
            };
            supervisor::supervised_child child = supervisor::start(
                [&settings, &check, &work, file](supervisor::status_board& board) {
                    return child_body(settings, check, work.path(), file, board);
                },
                options);
            busy.push_back({index, std::move(child), started});
        }
        // Rebuilt each round because adding to or erasing from `busy` moves its elements and
        // leaves old pointers dangling. The order matches `busy`, so the position wait_any returns
        // is valid for both.
        std::vector<supervisor::supervised_child*> children;
        for (running& r : busy) children.push_back(&r.child);
        const std::optional<std::size_t> done = supervisor::wait_any(children, std::chrono::milliseconds(500));
        if (!done) continue;
        running& r = busy[*done];
        // `r` refers into `busy`, so the outcome must be used before the erase.
        finish(r.index, *r.child.poll(), r.started);
        busy.erase(busy.begin() + static_cast<std::ptrdiff_t>(*done));
        report_ready();
    }
    report_ready();
    return reports;
}

check_result run_in_process(const validation_settings& settings, const check_definition& check, std::ostream* trace) {
    const work_folder work;
    supervisor::status_board board{};
    check_context context{settings, board, check.name, trace, work.path()};
    const clock::time_point started = clock::now();
    // Nothing is caught here, unlike in child_body: an exception from the check reaches the
    // caller, and no replay command is made for it.
    check_result result = check.run(context);
    result.duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - started).count();
    if (is_failure(result.status)) result.replay = replay_command(settings, check);
    if (check.seeded) result.seed = settings.seed;
    return result;
}

std::string preflight(const validation_settings& settings) {
    const work_folder work;
    const fs::path file = work.path() / "preflight.txt";
    supervisor::child_options options;
    options.call_timeout = settings.call_timeout;
    // Windows: a crash here ends the run before any check.
    options.on_abnormal_end = [](const supervisor::child_outcome& outcome) {
        std::cerr << "vrix_host validate: " << supervisor::describe_ending(outcome)
                  << ", on a first load of the script; no check was run\n";
        return 1;
    };
    supervisor::supervised_child child = supervisor::start(
        [&settings, &file](supervisor::status_board& board) {
            std::string problem;
            {
                // The inner block ends the session before the file is written, so a crash while it
                // closes leaves no problem text behind.
                check_context context{settings, board, "preflight", nullptr, {}};
                script_session s = make_session(context);
                try {
                    s.host().load(settings.library, settings.layout_dir.string());
                    // Bad input shows in two ways, as a failure the host has recorded or as a
                    // load_error thrown from the load; both end up in `problem`.
                    if (s.host().input_failure()) problem = s.host().input_failure()->what();
                } catch (const load_error& error) {
                    problem = error.what();
                }
            }
            std::ofstream(file, std::ios::binary) << problem;
            return 0;
        },
        options);
    const supervisor::child_outcome outcome = child.wait();
    // A crash or hang during the trial load does not count as unusable input; the empty answer
    // leaves it for the checks to report.
    if (!outcome.normal()) return {};
    std::ifstream in(file, std::ios::binary);
    std::string problem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (problem.empty()) return {};
    // A library without the entry function is the exports check's finding, not unusable input.
    try {
        const std::vector<std::string> names = library_exports(settings.library);
        if (std::find(names.begin(), names.end(), entry_function_name) == names.end()) return {};
    } catch (const exports_error&) {
    }
    // Reached when the entry function is present or the exports could not be read, so the load's
    // own message stands.
    return problem;
}

}  // namespace vrix_host::validate
