/*
 * Runs the scenario as the body of a supervised child and turns the way it ended into an exit
 * status. The body builds the text and JSON outputs on crash-safe buffers, plays the scenario and
 * returns its status; the supervising side meanwhile reads the status board for the progress line.
 * An abnormal end, met either in the on_abnormal_end callback or after wait(), goes through one
 * report function, with the progress line cleared first.
 */
#include "scenario/supervised_run.h"

#include <optional>
#include <string>

#include "model/message_text.h"
#include "scenario/run_report.h"
#include "supervisor/abnormal_end.h"
#include "supervisor/crash_safe_buffer.h"
#include "supervisor/outcome_text.h"
#include "supervisor/supervised_child.h"

namespace vrix_host::scenario {

namespace {

using clock = std::chrono::steady_clock;
using supervisor::child_outcome;
using supervisor::status_board;

// One line on a terminal, rewritten in place, while a step takes more than a second:
// "vrix_host: demo.scenario:12 wait 1500s: at 734000 ms, 734001 notification(s), 3 s".
class progress_line {
public:
    explicit progress_line(std::ostream& err) : err_(err) {}

    void tick(const status_board& board) {
        const clock::time_point now = clock::now();
        const uint32_t steps = board.live_steps();
        // A new step count restarts the one-second wait, so steps shorter than a second show no
        // line.
        if (steps != steps_) {
            steps_ = steps;
            since_ = now;
            clear();
            return;
        }
        if (now - since_ < std::chrono::seconds(1)) return;
        // The child writes these while it runs: copied once, each within its field.
        const std::string origin(board.origin.kept());
        const std::string step(board.step.kept());
        std::string line = "vrix_host: " + escaped(origin.empty() ? std::string("loading") : origin, 60);
        if (!step.empty()) line += " " + escaped(step, 40);
        line += ": at " + std::to_string(board.live_time_ms()) + " ms, " +
                std::to_string(board.live_notification_count()) + " notification(s), " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - since_).count()) + " s";
        // The carriage return and the erase-to-end-of-line sequence replace the previous text,
        // which was left without a newline, so a shorter line leaves no remains of a longer one.
        err_ << "\r\x1b[K" << line << std::flush;
        shown_ = true;
    }

    void clear() {
        // run_supervised() calls this whether or not progress is on; when no line was shown, no
        // escape codes reach err.
        if (!shown_) return;
        err_ << "\r\x1b[K" << std::flush;
        shown_ = false;
    }

private:
    std::ostream& err_;
    uint32_t steps_ = 0;
    clock::time_point since_ = clock::now();
    bool shown_ = false;
};

// The report of a run that the script ended: written by the supervising side, from the board;
// the JSON trace ends with the summary record.
int report_abnormal_end(const child_outcome& outcome, const supervised_output& output, std::ostream& err) {
    const run_summary summary = supervisor::abnormal_summary(outcome, exit_failed);
    const bool reported = supervisor::write_abnormal_end(
        outcome, output.out_fd, [&](std::ostream& out) { write_summary_line(out, summary); }, err);
    // The JSON summary follows only when write_abnormal_end() returned true; a negative json_fd
    // means there is no JSON trace to end.
    if (reported && output.json_fd >= 0) supervisor::write_summary_record(outcome, summary, output.json_fd);
    return exit_failed;
}

}  // namespace

int run_supervised(const scenario_file& scenario, const run_settings& settings, const supervised_output& output,
                   std::ostream& err) {
    progress_line progress(err);
    supervisor::child_options options;
    options.call_timeout = output.call_timeout;
    if (output.progress) options.on_tick = [&progress](const status_board& board) { progress.tick(board); };
    options.on_abnormal_end = [&](const child_outcome& outcome) {
        progress.clear();
        return report_abnormal_end(outcome, output, err);
    };

    supervisor::supervised_child child = supervisor::start(
        [&](status_board& board) {
            supervisor::crash_safe_buffer out_buffer(output.out_fd);
            std::ostream out(&out_buffer);
            // Each of these refers to the one declared before it, and destruction in reverse order
            // takes the user before what it uses.
            std::optional<supervisor::crash_safe_buffer> json_buffer;
            std::optional<std::ostream> json_out;
            std::optional<json_lines_trace_writer> json;
            trace_fanout extra;
            // A copy, because the caller's settings are const and the fanout set below lives only
            // as long as this body.
            run_settings in_child = settings;
            if (output.json_fd >= 0) {
                json_buffer.emplace(output.json_fd);
                json_out.emplace(&*json_buffer);
                json.emplace(*json_out);
                if (settings.extra != nullptr) extra.add(*settings.extra);
                extra.add(*json);
                in_child.extra = &extra;
            }
            in_child.board = &board;
            const int status = run_scenario(scenario, in_child, out, err);
            // Destroying an ostream does not flush it, so both streams are flushed before the
            // status is returned.
            out.flush();
            if (json_out) json_out->flush();
            return status;
        },
        options);
    const child_outcome outcome = child.wait();
    progress.clear();
    if (outcome.normal()) return outcome.exit_status;
    return report_abnormal_end(outcome, output, err);
}

}  // namespace vrix_host::scenario
