// One script in one emulated host, as a check uses it in its child process: the host on the
// settings' facility, the script loaded from the settings' library with the layout folder as
// its path, the status board fed from the host (so that a crash or a hang is told with the
// call it happened in), the allocation gate told who has control, and what the check reads
// back: the breaches and warnings as they come, the commands the script sent, the time its
// calls took.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/emulated_host.h"
#include "model/trace.h"
#include "supervisor/board_feed.h"
#include "supervisor/status_board.h"
#include "validate/validation_settings.h"

namespace vrix_host::validate {

// A control of a shown panel that an operator acts on (a list, a button, a toggle, a menu) or
// whose state the facility changes from outside (an alarm).
struct operable_control {
    std::string panel;
    std::string id;
    control_type type = control_type::button;
    int32_t rows = 0;                  // lists
    std::vector<std::string> entries;  // menus
};

class script_session {
public:
    // `board` (may be null: no board) and `trace_out` (may be null: no text trace) must
    // outlive the session. `check` names the check on the board.
    script_session(const validation_settings& settings, supervisor::status_board* board, std::string check,
                   std::ostream* trace_out = nullptr);
    ~script_session();
    script_session(const script_session&) = delete;
    script_session& operator=(const script_session&) = delete;

    emulated_host& host() { return host_; }
    const emulated_host& host() const { return host_; }

    // Loads the script. False when the library does not load or the entry function made no
    // script; load_problem() then says why. The time it took is load_time().
    bool load();
    const std::string& load_problem() const { return load_problem_; }
    std::chrono::microseconds load_time() const { return load_time_; }
    // Destroys the script (the host checks "AS" and the replies still held).
    void unload() { host_.unload(); }

    // The check's next step, for the board and the trace: "press 1/Take".
    void step(const std::string& what);
    const std::string& current_step() const { return step_; }

    // The breaches and warnings since the last call of each: the texts the host kept, and one
    // line saying how many more there were past those it keeps word for word.
    std::vector<std::string> new_breaches();
    std::vector<std::string> new_warnings();

    // The controls an operator can act on now, and the alarms, in layout order (disabled ones
    // included).
    std::vector<operable_control> controls() const;

    // From now on, writes every command the script sends with its reply ("RN 7 0 3 -> 'S3'")
    // to `out`, one a line (null: no more). `out` must outlive the session or be unset.
    void write_exchanges_to(std::ostream* out) { exchanges_out_ = out; }
    // Commands the script has sent so far.
    uint64_t commands_sent() const { return commands_sent_; }
    // Commands sent during load().
    const std::vector<std::string>& startup_commands() const { return startup_commands_; }

    // The script's calls since the session began or reset_timing() was last called: how many,
    // their time, and the slowest with the step it belonged to.
    void reset_timing() {
        calls_ = 0;
        call_time_ = std::chrono::nanoseconds(0);
        slowest_ = std::chrono::nanoseconds(0);
        slowest_step_.clear();
    }
    uint64_t calls() const { return calls_; }
    std::chrono::nanoseconds call_time() const { return call_time_; }
    std::chrono::nanoseconds slowest_call() const { return slowest_; }
    const std::string& slowest_step() const { return slowest_step_; }

private:
    class observer;
    class recorder;

    const validation_settings& settings_;
    supervisor::status_board* board_;
    std::string check_;
    trace_fanout sinks_;
    std::unique_ptr<recorder> recorder_;
    std::unique_ptr<text_trace_writer> text_;
    emulated_host host_;
    std::unique_ptr<supervisor::board_feed> feed_;
    std::unique_ptr<observer> observer_;
    std::string load_problem_;
    std::chrono::microseconds load_time_{0};
    std::string step_;
    uint32_t steps_ = 0;
    std::size_t breaches_seen_ = 0;
    std::size_t warnings_seen_ = 0;
    bool loading_ = false;
    std::ostream* exchanges_out_ = nullptr;
    uint64_t commands_sent_ = 0;
    std::vector<std::string> startup_commands_;
    uint64_t calls_ = 0;
    std::chrono::nanoseconds call_time_{0};
    std::chrono::nanoseconds slowest_{0};
    std::string slowest_step_;
};

}  // namespace vrix_host::validate
