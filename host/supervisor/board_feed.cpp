/*
 * Translates the host's observer calls into writes on the status board, ordered so that the board
 * makes sense if the script stops midway. script_called fills in what the call is about, refreshes
 * the counts and only then marks the call as begun; script_returned refreshes the counts and marks
 * the board idle. Commands are noted as they arrive, and a recorded trace event only refreshes the
 * counts.
 */
#include "supervisor/board_feed.h"

#include <variant>

namespace vrix_host::supervisor {

namespace {

struct board_writer {
    status_board& b;

    void operator()(const control_event& e) const {
        b.kind = board_notification::control_event;
        b.panel.set(e.panel);
        b.control.set(e.control);
        b.text.set(e.command);
    }
    // notification_text reads these slots back by position, so the order here and there must stay
    // the same.
    void operator()(const router_report& r) const {
        b.kind = board_notification::router_report;
        b.numbers[0] = r.device;
        b.numbers[1] = r.index;
        b.numbers[2] = r.value;
        b.text.set(r.text);
    }
    void operator()(const timer_tick& t) const {
        b.kind = board_notification::timer_tick;
        b.numbers[0] = t.id;
    }
    void operator()(const host_query& q) const {
        b.kind = board_notification::host_query;
        b.text.set(q.text);
    }
};

board_activity activity_of(script_call call) {
    switch (call) {
    case script_call::entry_function: return board_activity::entry_function;
    case script_call::notification: return board_activity::notification;
    case script_call::answer_hand_back: return board_activity::answer_hand_back;
    case script_call::destructor: return board_activity::destructor;
    }
    return board_activity::notification;
}

}  // namespace

board_feed::board_feed(status_board& board, const emulated_host& host)
    : trace_sink(every_trace_kind & ~(trace_kind_bit(trace_kind::command) | trace_kind_bit(trace_kind::hand_back) |
                                      trace_kind_bit(trace_kind::notification))),
      board_(board),
      host_(host) {}

void board_feed::script_called(script_call call, const notification* about) {
    if (about != nullptr) {
        std::visit(board_writer{board_}, *about);
        // A hand-back also carries the notification it answers, which must not be counted a second
        // time.
        if (call == script_call::notification) board_.count_notification();
    } else {
        // The numbers and texts of an earlier call stay on the board; kind none tells readers not
        // to use them.
        board_.kind = board_notification::none;
    }
    count();
    // Comes last because it sets the activity: until then the board still reads idle, and no
    // half-described call is reported as running.
    board_.begin(activity_of(call), host_.now());
}

void board_feed::script_returned() {
    count();
    board_.end();
}

void board_feed::command_received(std::string_view text) {
    ++board_.counts.commands;
    board_.last_command.set(text);
}

void board_feed::record(const trace_event&) {
    count();
}

}  // namespace vrix_host::supervisor
