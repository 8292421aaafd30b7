// The status board fed from an emulated host: what the board says about each call of the
// script, the commands and the counts, as a supervisor reads it after a crash.
#include <gtest/gtest.h>

#include "host_test_support.h"
#include "model/emulated_host.h"
#include "supervisor/board_feed.h"
#include "supervisor/outcome_text.h"

namespace vrix_host::supervisor {
namespace {

// Records each call of the script as the board shows it when the call begins.
class board_calls final : public host_observer {
public:
    board_calls(board_feed& feed, const status_board& board) : feed_(feed), board_(board) {}
    void script_called(script_call call, const notification* about) override {
        feed_.script_called(call, about);
        calls.push_back(describe_call(board_) + " at " + std::to_string(board_.time_ms));
        EXPECT_NE(board_.live_activity(), board_activity::idle);
    }
    void script_returned() override {
        feed_.script_returned();
        EXPECT_EQ(board_.live_activity(), board_activity::idle);
    }
    void command_received(std::string_view text) override { feed_.command_received(text); }

    std::vector<std::string> calls;

private:
    board_feed& feed_;
    const status_board& board_;
};

TEST(board_feed, the_board_follows_every_call_of_the_script) {
    status_board board;
    trace_fanout trace;
    emulated_host host(testing::probe_facility(), trace);
    board_feed feed(board, host);
    board_calls calls(feed, board);
    host.set_observer(&calls);
    trace.add(feed);

    host.load(testing::probe_script("none"), PROBE_DATA_DIR);
    host.send(control_event{"1", "send", "cmd=RR 7 1 3"});
    host.send(control_event{"1", "send", "cmd=RC 7 3 1 ',' 0"});
    host.send(control_event{"1", "send", "cmd=RN 7 0 1"});
    host.send(control_event{"1", "send", "cmd=ET 4 100"});
    ASSERT_TRUE(host.advance(100));
    EXPECT_EQ(board.last_command.kept(), "TP 'text=tick 4' '1' 'Tick'");
    host.query("return.all");
    host.unload();

    EXPECT_EQ(calls.calls, (std::vector<std::string>{
                               "load_vrix_client_script at 0",
                               "the control event 1/send cmd=RR 7 1 3 at 0",
                               "the control event 1/send cmd=RC 7 3 1 ',' 0 at 0",
                               "the router report of device 7 destination 1 (source 3 'S3') at 0",
                               "the control event 1/send cmd=RN 7 0 1 at 0",
                               "the control event 1/send cmd=ET 4 100 at 0",
                               "the timer tick of timer 4 at 100",
                               "the host query 'return.all' at 100",
                               "the hand-back of its answer to the host query 'return.all' at 100",
                               "the script's destructor at 100",
                           }));
    EXPECT_EQ(board.counts.notifications, 7u);
    EXPECT_EQ(board.counts.protocol.replies_given, 1u);
    EXPECT_EQ(board.counts.protocol.replies_handed_back, 1u);
    // PI and PS; each event's command and its TP; the report's TP; the tick's TP; AS.
    EXPECT_EQ(board.counts.commands, 2u + 4u * 2u + 1u + 1u + 1u);
    EXPECT_EQ(board.last_command.kept(), "AS");
}

}  // namespace
}  // namespace vrix_host::supervisor
