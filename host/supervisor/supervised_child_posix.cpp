// The POSIX form of the supervisor: the body runs in a forked child.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <system_error>
#include <thread>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VRIX_SUPERVISOR_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VRIX_SUPERVISOR_LEAK_CHECK 1
#endif
#if defined(VRIX_SUPERVISOR_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

#include "supervisor/crash_safe_buffer.h"
#include "supervisor/supervised_child.h"

namespace vrix_host::supervisor {

namespace {

using clock = std::chrono::steady_clock;

// The signals that end a child abnormally and after which its buffers are written out: the
// faults, abort, and SIGTERM, with which the watchdog asks a hung child to stop.
constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGTERM, SIGXCPU};

void on_fatal_signal(int signal) {
    const int saved = errno;
    crash_safe_buffer::write_out_all();
    errno = saved;
    // The handler was reset to the default on entry; the signal, blocked while this handler
    // runs, ends the child as soon as it returns, as it would have without the handler.
    raise(signal);
}

// In the child: an alternative stack (a script that overflows its stack still gets its trace
// written), the handlers, and no life beyond the supervisor.
void prepare_child() {
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    alignas(16) static char alt_stack[256 * 1024];
    stack_t alt{};
    alt.ss_sp = alt_stack;
    alt.ss_size = sizeof alt_stack;
    sigaltstack(&alt, nullptr);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : fatal_signals) sigaction(signal, &action, nullptr);
}

void flush_standard_streams() {
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
    crash_safe_buffer::write_out_all();
}

}  // namespace

std::string signal_name(int signal) {
    static const struct {
        int number;
        const char* name;
    } names[] = {
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
        {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
        {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGCHLD, "SIGCHLD"},
        {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"},
    };
    for (const auto& entry : names) {
        if (entry.number == signal) return entry.name;
    }
    return "signal " + std::to_string(signal);
}

void supervised_child::release() noexcept {
    if (pid_ > 0 && !outcome_) {
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
        int status = 0;
        while (waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    if (board_ != nullptr) {
        board_->~status_board();
        munmap(board_, sizeof(status_board));
        board_ = nullptr;
    }
}

supervised_child start(std::function<int(status_board&)> body, child_options options) {
    void* shared = mmap(nullptr, sizeof(status_board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "no shared memory for the status board");
    auto* board = new (shared) status_board{};
    supervised_child child(board, std::move(options));

    flush_standard_streams();
    const pid_t pid = fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "cannot start a child process");
    if (pid == 0) {
        prepare_child();
        const int status = body(*board);
        flush_standard_streams();
#if defined(VRIX_SUPERVISOR_LEAK_CHECK)
        __lsan_do_leak_check();
#endif
        _exit(status & 0xff);
    }
    child.pid_ = pid;
    const clock::time_point now = clock::now();
    child.watch_.started = now;
    child.watch_.serial_since = now;
    child.watch_.last_tick = now;
    return child;
}

std::optional<child_outcome> supervised_child::poll() {
    if (outcome_) return outcome_;
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    const pid_t ended = wait4(static_cast<pid_t>(pid_), &status, WNOHANG, &usage);
    if (ended == static_cast<pid_t>(pid_) || (ended < 0 && errno != EINTR)) {
        child_outcome outcome;
        if (watch_.stopping) {
            outcome.how = child_outcome::ending::timed_out;
            outcome.whole_run = watch_.whole_run;
            outcome.limit = watch_.limit;
        } else if (ended < 0) {
            outcome.exit_status = -1;  // reaped elsewhere: nothing is known of its end
        } else if (WIFSIGNALED(status)) {
            outcome.how = child_outcome::ending::signalled;
            outcome.signal = WTERMSIG(status);
            outcome.signal_name = signal_name(outcome.signal);
        } else {
            outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        outcome.board = *board_;
        outcome.peak_memory_kib = ended > 0 ? usage.ru_maxrss : 0;
        if (ended > 0) {
            outcome.cpu_time = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        }
        pid_ = -1;
        outcome_ = std::move(outcome);
        return outcome_;
    }

    // The watchdog: a call of the script that has not moved the board's serial for longer
    // than the limit is stopped, first with SIGTERM (the child writes out its buffers), then
    // for good.
    const clock::time_point now = clock::now();
    const uint32_t serial = board_->live_serial();
    if (serial != watch_.serial) {
        watch_.serial = serial;
        watch_.serial_since = now;
    }
    if (!watch_.stopping) {
        const bool busy = board_->live_activity() != board_activity::idle;
        if (busy && options_.call_timeout.count() > 0 && now - watch_.serial_since > options_.call_timeout) {
            watch_.stopping = true;
            watch_.limit = options_.call_timeout;
        } else if (options_.run_timeout.count() > 0 && now - watch_.started > options_.run_timeout) {
            watch_.stopping = true;
            watch_.whole_run = true;
            watch_.limit = options_.run_timeout;
        }
        if (watch_.stopping) {
            watch_.stop_sent = now;
            board_->request_stop();
            ::kill(static_cast<pid_t>(pid_), SIGTERM);
        }
    } else if (now - watch_.stop_sent > options_.grace) {
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
    }
    if (options_.on_tick && now - watch_.last_tick >= options_.tick_interval) {
        watch_.last_tick = now;
        options_.on_tick(*board_);
    }
    return std::nullopt;
}

void supervised_child::forward(int signal) {
    if (outcome_ || pid_ <= 0) return;
    ::kill(static_cast<pid_t>(pid_), signal);
}

void supervised_child::kill() {
    if (outcome_ || pid_ <= 0) return;
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    while (!poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace vrix_host::supervisor
