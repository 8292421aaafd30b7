// Runs a front end's work (a callable) apart from the supervisor, watched, so that a script
// that crashes or hangs ends that work and not the supervisor, and the supervisor can say what
// the script was doing.
//
// POSIX: start() forks. The child runs the body with a status board in shared memory, with
// handlers for the fatal signals that write out every crash_safe_buffer and then let the
// signal end the child as it would have; it ends with the body's result. The parent returns
// at once with a handle; the handle's poll() and wait_for() reap the child and run the
// watchdog: a call of the script (the board's activity is not idle) that goes on longer than
// call_timeout, without the board's serial moving, is stopped (SIGTERM, which writes out the
// buffers, then SIGKILL after `grace`). Several children may run side by side; wait_any()
// waits for the first of them.
//
// Windows (no fork): start() runs the body in the calling thread, with a watchdog thread and
// an unhandled-exception filter that read the same board. When the body crashes or a call
// hangs, they write out every crash_safe_buffer, call on_abnormal_end with the outcome (its
// result is the process's exit status) and end the process. Otherwise start() returns once
// the body has returned, with a handle whose outcome is ready; children run one at a time.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "supervisor/status_board.h"

namespace vrix_host::supervisor {

struct child_outcome {
    enum class ending {
        exited,     // the body returned exit_status
        signalled,  // a signal ended the child (POSIX), or an exception the body did not handle (Windows)
        timed_out,  // the supervisor stopped it: a call of the script, or the whole run, took too long
    };
    ending how = ending::exited;
    int exit_status = 0;          // exited
    int signal = 0;               // signalled: the signal number, or the Windows exception code
    std::string signal_name;      // signalled: "SIGSEGV", "EXCEPTION_ACCESS_VIOLATION"
    bool whole_run = false;       // timed_out: the run's limit was passed, not one call's
    std::chrono::milliseconds limit{0};  // timed_out: the limit that was passed
    status_board board;           // the board as the child left it
    long peak_memory_kib = 0;     // the child's peak resident memory, where known (POSIX), else 0
    std::chrono::microseconds cpu_time{0};  // the processor time the child used (user and system), where known

    bool normal() const { return how == ending::exited; }
};

struct child_options {
    // The longest one call of the script may run; zero: no limit.
    std::chrono::milliseconds call_timeout{10000};
    // The longest the whole child may run; zero: no limit.
    std::chrono::milliseconds run_timeout{0};
    // How long a child asked to stop has to write out its buffers before it is killed.
    std::chrono::milliseconds grace{2000};
    // Called with the live board about every tick_interval while the supervisor waits for the
    // child (in poll, wait_for and wait; on Windows on the watchdog thread): a progress line.
    std::function<void(const status_board&)> on_tick;
    std::chrono::milliseconds tick_interval{250};
    // Windows only: called in the process itself when the body crashed or a call hung, with
    // the outcome, before the process ends with the status it returns. POSIX: never called;
    // the caller gets the outcome from wait().
    std::function<int(const child_outcome&)> on_abnormal_end;
};

class supervised_child {
public:
    supervised_child(supervised_child&& other) noexcept;
    supervised_child& operator=(supervised_child&& other) noexcept;
    supervised_child(const supervised_child&) = delete;
    supervised_child& operator=(const supervised_child&) = delete;
    // A child still running is killed and reaped.
    ~supervised_child();

    // The outcome once the child has ended, else none; runs the watchdog and on_tick. Never blocks.
    std::optional<child_outcome> poll();
    // Waits up to `timeout` for the child to end.
    std::optional<child_outcome> wait_for(std::chrono::milliseconds timeout);
    // Waits until the child has ended (the watchdog ends a hung one).
    child_outcome wait();
    // Ends the child now; its outcome is then signalled (SIGKILL).
    void kill();
    // Sends `signal` to a child that still runs (POSIX): a SIGINT or SIGTERM that reached the
    // supervisor, for a child that ends cleanly on them. Windows: nothing (the body has
    // already returned when there is a handle).
    void forward(int signal);

    // The live board (read it with its live_ accessors while the child runs).
    const status_board& board() const { return *board_; }
    bool ended() const { return outcome_.has_value(); }

private:
    friend supervised_child start(std::function<int(status_board&)> body, child_options options);
    supervised_child(status_board* board, child_options options);

    void release() noexcept;

    status_board* board_ = nullptr;
    child_options options_;
    std::optional<child_outcome> outcome_;
    long pid_ = -1;  // POSIX: the child's process id while it runs
    struct watch_state {
        uint32_t serial = 0;
        std::chrono::steady_clock::time_point serial_since{};
        std::chrono::steady_clock::time_point started{};
        std::chrono::steady_clock::time_point last_tick{};
        std::chrono::steady_clock::time_point stop_sent{};
        bool stopping = false;
        bool whole_run = false;
        std::chrono::milliseconds limit{0};
    } watch_;
};

// Runs body(board) under supervision as described above. Before it forks, it flushes the C and
// C++ standard streams and every crash_safe_buffer, so that nothing buffered is written twice.
// Throws std::system_error when no child can be made.
supervised_child start(std::function<int(status_board&)> body, child_options options = {});

// Waits up to `timeout` for the first of `children` to end; returns its index, or none. Runs
// every child's watchdog meanwhile. Children that have already ended count at once.
std::optional<std::size_t> wait_any(std::span<supervised_child* const> children, std::chrono::milliseconds timeout);

// "SIGSEGV" for SIGSEGV and so on; "signal N" for one without a name here.
std::string signal_name(int signal);

}  // namespace vrix_host::supervisor
