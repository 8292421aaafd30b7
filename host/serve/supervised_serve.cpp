#include "serve/supervised_serve.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <iostream>
#include <optional>

#include "serve/serve_session.h"
#include "supervisor/abnormal_end.h"
#include "supervisor/crash_safe_buffer.h"
#include "supervisor/supervised_child.h"

namespace vrix_host::serve {

int run_serve_supervised(const serve_settings& settings, const supervised_serve_output& output, std::ostream& err) {
    // The user's signals reach this process (a SIGTERM sent to it) or the whole terminal's
    // group (Ctrl-C): they are taken here and passed on, never a handler's business. The child
    // inherits the mask, as the session wants it.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &stop_signals, &before);
    std::signal(SIGPIPE, SIG_IGN);

    supervisor::child_options options;
    options.call_timeout = output.call_timeout;
    supervisor::supervised_child child = supervisor::start(
        [&](supervisor::status_board& board) {
            // The session's own lines, the text trace (written on the host's thread) and the JSON
            // trace each have a buffer of their own: one thread writes to each.
            supervisor::crash_safe_buffer out_buffer(output.out_fd);
            std::ostream out(&out_buffer);
            std::optional<supervisor::crash_safe_buffer> trace_buffer;
            std::optional<std::ostream> trace_out;
            std::optional<supervisor::crash_safe_buffer> json_buffer;
            std::optional<std::ostream> json_out;
            serve_settings in_child = settings;
            in_child.board = &board;
            if (output.trace) {
                trace_buffer.emplace(output.out_fd);
                trace_out.emplace(&*trace_buffer);
                in_child.trace_text = &*trace_out;
            }
            if (output.json_fd >= 0) {
                json_buffer.emplace(output.json_fd);
                json_out.emplace(&*json_buffer);
                in_child.trace_json = &*json_out;
            }
            const int status = run_serve(in_child, out, std::cerr);
            if (trace_out) trace_out->flush();
            if (json_out) json_out->flush();
            out.flush();
            return status;
        },
        options);

    std::optional<supervisor::child_outcome> outcome;
    while (!(outcome = child.wait_for(std::chrono::milliseconds(100)))) {
        siginfo_t info{};
        const timespec now{0, 0};
        const int got = sigtimedwait(&stop_signals, &info, &now);
        if (got == SIGINT || got == SIGTERM) child.forward(got);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (outcome->normal()) return outcome->exit_status;
    const bool reported = supervisor::write_abnormal_end(
        *outcome, output.out_fd, [&](std::ostream& out) { write_session_summary(out, outcome->board.counts); }, err);
    if (reported && output.json_fd >= 0) {
        supervisor::write_summary_record(*outcome, supervisor::abnormal_summary(*outcome, exit_breach), output.json_fd);
    }
    return exit_breach;
}

}  // namespace vrix_host::serve
