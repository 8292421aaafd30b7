// Feeds a status board from an emulated host that runs in a supervised child: every call of
// the script with what it is about (the notification's kind and ids), every command it sends,
// the virtual time, and the host's counts (notifications, commands, trace events, warnings,
// breaches, replies). The counts are current whenever the script has control (they are copied
// at every call of the script, and every time the host returns to the script from a command or
// a hand-back) and after every event of the trace other than the commands, hand-backs and
// notifications that come by the thousand: a crash or a hang finds them as they were. A front
// end running in the child makes one, sets it as the host's observer (an observer of its own
// passes every call on to it) and adds it to the host's trace sinks:
//
//     board_feed feed(board, host);
//     host.set_observer(&feed);
//     sinks.add(feed);
//
// The front end writes its own place and counts (status_board::next_step, counts.expectations)
// itself.
#pragma once

#include <string_view>

#include "model/emulated_host.h"
#include "model/trace.h"
#include "supervisor/status_board.h"

namespace vrix_host::supervisor {

class board_feed final : public host_observer, public trace_sink {
public:
    // Both must outlive the feed.
    board_feed(status_board& board, const emulated_host& host);

    void script_called(script_call call, const notification* about) override;
    void script_returned() override;
    void command_received(std::string_view text) override;
    void host_returned() override { count(); }
    void record(const trace_event& event) override;

private:
    // Copies the host's counts to the board.
    void count() {
        board_counts& c = board_.counts;
        c.trace_events = host_.trace_events();
        c.protocol = host_.protocol();
    }

    status_board& board_;
    const emulated_host& host_;
};

}  // namespace vrix_host::supervisor
