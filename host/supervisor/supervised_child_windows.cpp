// The Windows form of the supervisor: no fork, so the body runs in this process, in the
// calling thread, watched by a thread of the supervisor and an unhandled-exception filter.
// When the body crashes or a call of the script hangs, they write out the buffers, let the
// caller report through on_abnormal_end, and end the process with the status it returns.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "supervisor/crash_safe_buffer.h"
#include "supervisor/supervised_child.h"

namespace vrix_host::supervisor {

namespace {

using clock = std::chrono::steady_clock;

// The one body that runs under supervision in this process.
struct running_body {
    status_board* board = nullptr;
    const child_options* options = nullptr;
    std::atomic<bool> ending{false};  // one report only, from whichever notices first
};
// The exception filter and the abort handler receive no context of their own, so they find the
// body through this pointer. It points to a local of start() and is null while no body runs.
std::atomic<running_body*> current{nullptr};

std::string exception_name(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "EXCEPTION_ACCESS_VIOLATION";
    case EXCEPTION_STACK_OVERFLOW: return "EXCEPTION_STACK_OVERFLOW";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case EXCEPTION_PRIV_INSTRUCTION: return "EXCEPTION_PRIV_INSTRUCTION";
    case EXCEPTION_IN_PAGE_ERROR: return "EXCEPTION_IN_PAGE_ERROR";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case EXCEPTION_BREAKPOINT: return "EXCEPTION_BREAKPOINT";
    default: break;
    }
    // The longest text takes 12 characters of prefix, 8 hex digits and the NUL: 21 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// Reached only by the caller whose exchange on ending returned false, on the crashing thread or on
// the watchdog; the body does not get control back.
[[noreturn]] void end_abnormally(running_body& body, child_outcome outcome) {
    outcome.board = *body.board;
    crash_safe_buffer::write_out_all();
    std::cout.flush();
    std::fflush(nullptr);
    const int status = body.options->on_abnormal_end ? body.options->on_abnormal_end(outcome) : 1;
    // Once more, because on_abnormal_end may have written output of its own. The first pass came
    // before the callback so that the body's output is out even if the callback fails.
    crash_safe_buffer::write_out_all();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // Ends the process without static destructors or atexit handlers. TerminateProcess is declared
    // to return, so the _Exit after it keeps the noreturn promise.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    std::_Exit(status);
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
    running_body* body = current.load();
    // exchange returns the old value: the first to notice gets false and reports, a later one
    // passes the exception on.
    if (body == nullptr || body->ending.exchange(true)) return EXCEPTION_CONTINUE_SEARCH;
    child_outcome outcome;
    outcome.how = child_outcome::ending::signalled;
    // The unsigned code may turn negative as an int: 0xC0000005 becomes -1073741819. The name is
    // therefore made from the unsigned code.
    outcome.signal = static_cast<int>(info->ExceptionRecord->ExceptionCode);
    outcome.signal_name = exception_name(info->ExceptionRecord->ExceptionCode);
    end_abnormally(*body, std::move(outcome));
}

// abort(), also from std::terminate, raises SIGABRT in the C runtime without an exception.
void on_abort(int) {
    running_body* body = current.load();
    if (body == nullptr || body->ending.exchange(true)) return;
    child_outcome outcome;
    outcome.how = child_outcome::ending::signalled;
    outcome.signal = SIGABRT;
    outcome.signal_name = "SIGABRT";
    end_abnormally(*body, std::move(outcome));
}

}  // namespace

std::string signal_name(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "signal " + std::to_string(signal);
    }
}

void supervised_child::release() noexcept {
    // Deleting null does nothing, so releasing twice is harmless.
    delete board_;
    board_ = nullptr;
    pid_ = -1;
}

// Blocks until the body has returned and hands back a child whose outcome is already stored. After
// a reported crash or timeout the process ends here, and the caller learns of it only through
// on_abnormal_end.
supervised_child start(std::function<int(status_board&)> body, child_options options) {
    supervised_child child(new status_board{}, std::move(options));
    running_body run;
    run.board = child.board_;
    // Points into child, because options has been moved from.
    run.options = &child.options_;
    current.store(&run);

    // Room on the stack for the report after a stack overflow.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = SetUnhandledExceptionFilter(on_unhandled_exception);
    void (*previous_abort)(int) = std::signal(SIGABRT, on_abort);

    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        const status_board& board = *run.board;
        const child_options& o = *run.options;
        const clock::time_point started = clock::now();
        uint32_t serial = board.live_serial();
        clock::time_point since = started;
        clock::time_point last_tick = started;
        while (!done.load()) {
            // Sets the resolution: a limit is noticed about 20 ms late at worst, and the join
            // below may wait as long.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const clock::time_point now = clock::now();
            if (board.live_serial() != serial) {
                serial = board.live_serial();
                since = now;
            }
            child_outcome outcome;
            outcome.how = child_outcome::ending::timed_out;
            const bool busy = board.live_activity() != board_activity::idle;
            // With a limit of 5 s and a serial that last changed at 12 s, this holds from the
            // first wake past 17 s. An idle board is exempt here but not from the run limit; a
            // timeout of zero switches its check off.
            if (busy && o.call_timeout.count() > 0 && now - since > o.call_timeout) {
                outcome.limit = o.call_timeout;
            } else if (o.run_timeout.count() > 0 && now - started > o.run_timeout) {
                outcome.limit = o.run_timeout;
                outcome.whole_run = true;
            }
            // A limit above zero means that one of the branches above was taken. done is read
            // again because the body may have returned since the loop tested it.
            if (outcome.limit.count() > 0 && !done.load() && !run.ending.exchange(true)) {
                end_abnormally(run, std::move(outcome));
            }
            if (o.on_tick && now - last_tick >= o.tick_interval) {
                last_tick = now;
                // Runs on the watchdog thread, while the body may still be changing the board.
                o.on_tick(board);
            }
        }
    });

    const int status = body(*child.board_);
    done.store(true);
    // The watchdog reads run and child's board and options, so it must have finished before child
    // is returned and run goes out of scope.
    watchdog.join();
    std::signal(SIGABRT, previous_abort);
    SetUnhandledExceptionFilter(previous_filter);
    current.store(nullptr);

    child_outcome outcome;
    outcome.exit_status = status;
    outcome.board = *child.board_;
    child.outcome_ = std::move(outcome);
    return child;
}

std::optional<child_outcome> supervised_child::poll() {
    // start() stored the outcome before returning, so the first poll already yields it.
    return outcome_;
}

// By the time a caller holds the object the body has returned, so nothing is left to stop.
void supervised_child::kill() {}

void supervised_child::forward(int) {}

}  // namespace vrix_host::supervisor
