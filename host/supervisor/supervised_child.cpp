// What the POSIX and the Windows form of the supervisor share: the handle and the waiting.
#include <algorithm>
#include <thread>

#include "supervisor/supervised_child.h"

namespace vrix_host::supervisor {

namespace {

using clock = std::chrono::steady_clock;

}  // namespace

supervised_child::supervised_child(status_board* board, child_options options)
    : board_(board), options_(std::move(options)) {}

supervised_child::supervised_child(supervised_child&& other) noexcept
    : board_(other.board_), options_(std::move(other.options_)), outcome_(std::move(other.outcome_)),
      pid_(other.pid_), watch_(other.watch_) {
    // Leaves this handle as the only one that refers to the child. board() must not be called on
    // the moved-from handle, whose pointer is now null.
    other.board_ = nullptr;
    other.pid_ = -1;
}

supervised_child& supervised_child::operator=(supervised_child&& other) noexcept {
    if (this != &other) {
        // Lets go of the child held so far before its pid and board are overwritten; the
        // self-assignment test keeps a handle from releasing its own child.
        release();
        board_ = other.board_;
        options_ = std::move(other.options_);
        outcome_ = std::move(other.outcome_);
        pid_ = other.pid_;
        watch_ = other.watch_;
        other.board_ = nullptr;
        other.pid_ = -1;
    }
    return *this;
}

supervised_child::~supervised_child() {
    release();
}

std::optional<child_outcome> supervised_child::wait_for(std::chrono::milliseconds timeout) {
    supervised_child* self = this;
    if (wait_any(std::span<supervised_child* const>(&self, 1), timeout)) return outcome_;
    return std::nullopt;
}

// The hour only bounds one round, since wait_any needs a finite deadline; the wait is over as soon
// as the child's end is noticed.
child_outcome supervised_child::wait() {
    while (true) {
        if (std::optional<child_outcome> outcome = wait_for(std::chrono::hours(1))) return *outcome;
    }
}

// Polls before it looks at the clock, so a timeout of zero still checks the children once. If
// several have ended, the lowest index wins. An empty span waits out the timeout and gives none.
std::optional<std::size_t> wait_any(std::span<supervised_child* const> children, std::chrono::milliseconds timeout) {
    const clock::time_point deadline = clock::now() + timeout;
    // Short naps at first, for children that end at once; longer ones for long runs.
    std::chrono::microseconds nap(200);
    while (true) {
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i]->poll()) return i;
        }
        const clock::time_point now = clock::now();
        if (now >= deadline) return std::nullopt;
        // Cut to the time left, so that a long nap does not run past the deadline.
        std::this_thread::sleep_for(std::min<clock::duration>(nap, deadline - now));
        // Naps double from 200 microseconds through 400 and 800 up to 12800, then stay at 20
        // milliseconds, which bounds how long an ended child goes unnoticed and how far apart the
        // watchdog checks are.
        nap = std::min<std::chrono::microseconds>(nap * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace vrix_host::supervisor
