// The seeded random operator stream, its determinism, and the cost of a notification.
#include <cstdio>
#include <fstream>

#include "model/message_text.h"
#include "supervisor/outcome_text.h"
#include "supervisor/supervised_child.h"
#include "validate/allocation_gate.h"
#include "validate/checks.h"
#include "validate/operator_actions.h"

namespace vrix_host::validate {

namespace {

std::string seed_text(const validation_settings& settings) { return "seed " + std::to_string(settings.seed); }

// Drives one script with the seeded stream, collecting breaches as it goes, then unloads it and,
// where the allocation gate is in force, counts the blocks it left. The result carries the seed so
// that the same stream can be run again.
check_result random_stream(check_context& c) {
    const bool gate = allocation_gate::in_force();
    if (gate) {
        // A first script, through every action, lets the libraries make what they make only
        // once, so that what the second leaves behind is its own.
        script_session warm = make_session(c);
        if (!warm.load()) return no_script(warm);
        operator_sweep(warm);
    }
    findings found;
    script_session s = make_session(c);
    // The warm session has been destroyed by now, at the end of its block. Dropping the records
    // before arming leaves the later count to the second script alone, its loading included.
    allocation_gate::forget();
    if (gate) allocation_gate::arm();
    if (!s.load()) {
        allocation_gate::disarm();
        return no_script(s);
    }
    s.new_breaches();  // the start-up's are the loading and ledger checks' to report
    // The callback returns false as soon as a finding has failed, so made can be lower than the
    // number of events asked for; the messages below use made for that reason.
    const int64_t made = operator_stream(s, c.settings.seed, c.settings.events, [&] {
        take_breaches(s, found);
        return !found.failed();
    });
    s.step("unload after " + std::to_string(made) + " event(s)");
    s.unload();
    allocation_gate::disarm();
    // Unloading runs checks of its own in the host, so breaches are taken once more after it.
    take_breaches(s, found);
    std::string leak_note;
    if (gate) {
        const std::size_t left = allocation_gate::live_blocks();
        // Blocks left behind are reported only if nothing has failed yet, so that an earlier
        // breach stays the finding.
        if (left > 0 && !found.failed()) {
            found.fail("after " + std::to_string(made) + " event(s) and its unload, the script left " + std::to_string(left) +
                       " block(s) it had allocated unfreed");
        }
        if (allocation_gate::overflowed()) found.note("the script held more blocks at once than the leak count can follow");
        allocation_gate::forget();
        leak_note = ", and it freed every block it allocated";
    }
    check_result result = found.result(std::to_string(made) + " random event(s) of " + seed_text(c.settings) +
                                       " kept the ledger clean after each notification" + leak_note);
    if (result.status == check_status::failed) result.message = seed_text(c.settings) + ", " + result.message;
    result.seed = c.settings.seed;
    return result;
}

// Runs the stream in a session of its own and writes every command with its reply to `file`.
int stream_to_file(check_context& c, supervisor::status_board& board, const std::filesystem::path& file) {
    // Declared before the session, which holds a pointer to it, so that it is destroyed after the
    // session on each return path.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    check_context own{c.settings, board, c.name, nullptr, c.work_dir};
    script_session s = make_session(own);
    s.write_exchanges_to(&out);
    // The return value doubles as the child's exit status in determinism(): 0 for a finished run,
    // 3 for a script that did not load, 4 for a file that could not be written.
    if (!s.load()) return 3;
    operator_stream(s, c.settings.seed, c.settings.events);
    s.unload();
    s.write_exchanges_to(nullptr);
    out.flush();
    return out ? 0 : 4;
}

std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    // A final newline adds no empty line, and a file that cannot be opened gives an empty list.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

check_result determinism(check_context& c) {
    const std::filesystem::path files[2] = {c.work_dir / (c.name + ".first.txt"), c.work_dir / (c.name + ".second.txt")};
    check_result result;
    result.seed = c.settings.seed;
#if defined(_WIN32)
    // No child processes here: the two runs follow each other in this process.
    for (const auto& file : files) {
        if (stream_to_file(c, c.board, file) == 3) {
            script_session s = make_session(c);
            s.load();
            return no_script(s);
        }
    }
#else
    supervisor::child_options options;
    options.call_timeout = c.settings.call_timeout;
    std::vector<supervisor::supervised_child> children;
    for (const auto& file : files) {
        // Both children are started before either is waited for, so the runs can overlap in time;
        // each writes to its own file.
        children.push_back(supervisor::start([&c, file](supervisor::status_board& board) {
            return stream_to_file(c, board, file);
        }, options));
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const supervisor::child_outcome outcome = children[i].wait();
        if (outcome.normal() && outcome.exit_status == 0) continue;
        if (outcome.normal() && outcome.exit_status == 3) {
            // The child's load problem stayed in the child, so the script is loaded once more here
            // to get its text for the report.
            script_session s = make_session(c);
            s.load();
            return no_script(s);
        }
        // Any ending left here other than a timeout counts as a crash, exit status 4 included.
        result.status = outcome.how == supervisor::child_outcome::ending::timed_out ? check_status::timed_out
                                                                                     : check_status::crashed;
        result.message = std::string(i == 0 ? "the first" : "the second") + " run of " + seed_text(c.settings) +
                         ": " + supervisor::describe_ending(outcome);
        return result;
    }
#endif
    const std::vector<std::string> first = lines_of(files[0]);
    const std::vector<std::string> second = lines_of(files[1]);
    std::error_code ignored;
    for (const auto& file : files) std::filesystem::remove(file, ignored);
    // Runs to the end of the longer list, so a run that is a mere prefix of the other still
    // differs: with 5 and 4 commands, number 5 is compared with "(nothing more)".
    for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        const std::string a = i < first.size() ? first[i] : "(nothing more)";
        const std::string b = i < second.size() ? second[i] : "(nothing more)";
        if (a == b) continue;
        result.status = check_status::failed;
        result.message = "two runs of " + seed_text(c.settings) + " sent different commands: command " +
                         std::to_string(i + 1) + " was " + a + " in the first and " + b + " in the second";
        return result;
    }
    result.message = "two runs of " + seed_text(c.settings) + " sent the same " + std::to_string(first.size()) +
                     " command(s) and got the same replies";
    return result;
}

check_result notification_cost(check_context& c) {
    script_session s = make_session(c);
    if (!s.load()) return no_script(s);
    // Leaves the calls made while loading out of the mean.
    s.reset_timing();
    operator_stream(s, c.settings.seed, c.settings.events);
    const uint64_t calls = s.calls();
    check_result result;
    result.seed = c.settings.seed;
    if (calls == 0) {
        result.message = "the stream made no call of the script";
        return result;
    }
    // Nanoseconds to microseconds per call: 3,000,000 ns over 1,500 calls gives 3,000 us, then 2.0
    // us. The return above keeps calls from being 0 here.
    const double mean_us = static_cast<double>(s.call_time().count()) / 1000.0 / static_cast<double>(calls);
    const double slowest_us = static_cast<double>(s.slowest_call().count()) / 1000.0;
    char text[200];
    std::snprintf(text, sizeof text, "%.1f us per call of the script on average over %llu call(s), %s",
                  mean_us, static_cast<unsigned long long>(calls), seed_text(c.settings).c_str());
    result.message = text;
    std::snprintf(text, sizeof text, "the slowest call took %.1f us: ", slowest_us);
    result.details.push_back(text + s.slowest_step());
    // Only the mean is held against the limit; the slowest call shows in the details but gives no
    // warning by itself, and a mean equal to the limit passes.
    if (mean_us > static_cast<double>(c.settings.max_us)) {
        result.status = check_status::warning;
        result.message += ", more than --max-us " + std::to_string(c.settings.max_us) +
                          " (a warning only: the machine may be busy)";
    }
    return result;
}

}  // namespace

// The names are what --include and --exclude of validate_command search in, so renaming a check
// changes what existing patterns select.
void add_stream_checks(std::vector<check_definition>& checks) {
    checks.push_back({"random-operator-stream",
                      "--events random picks, presses, toggles, menu entries, deselects, outside crosspoints and alarm "
                      "states, clock advances and queries from --seed; the ledger checked after each, no leak at the end",
                      random_stream, true});
    checks.push_back({"determinism", "two runs of the same seed, each in a child of its own, send the same commands",
                      determinism, true});
    checks.push_back({"notification-cost",
                      "the mean time of a call of the script over the random stream; a warning above --max-us",
                      notification_cost, true});
}

}  // namespace vrix_host::validate
