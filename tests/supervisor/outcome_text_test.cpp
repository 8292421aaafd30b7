// The words for how a supervised child ended, from the board it left.
#include <gtest/gtest.h>

#include <string>

#include "supervisor/outcome_text.h"

namespace vrix_host::supervisor {
namespace {

using namespace std::chrono_literals;

// Builds a crash at 1000 ms in step demo.scenario:12. `fill` runs last, so a case can add to these
// defaults or undo them, as the one that clears the origin does. It is a plain function pointer,
// so the lambdas passed must not capture anything.
child_outcome crashed(void (*fill)(status_board&)) {
    child_outcome outcome;
    outcome.how = child_outcome::ending::signalled;
    outcome.signal_name = "SIGSEGV";
    // Only the first text, the origin, appears in the expected sentences; the step's own words do
    // not.
    outcome.board.next_step("demo.scenario:12", "pick Sources 3");
    outcome.board.time_ms = 1000;
    fill(outcome.board);
    return outcome;
}

TEST(outcome_text, each_call_of_the_script_is_named) {
    // No case sets a last command, so these sentences end with the origin, or with the time where
    // the origin is cleared.
    const struct {
        void (*fill)(status_board&);
        const char* text;
    } cases[] = {
        {[](status_board& b) { b.activity = static_cast<uint32_t>(board_activity::entry_function); },
         "the script crashed (SIGSEGV) during load_vrix_client_script at 1000 ms, demo.scenario:12"},
        {[](status_board& b) { b.activity = static_cast<uint32_t>(board_activity::destructor); },
         "the script crashed (SIGSEGV) during the script's destructor at 1000 ms, demo.scenario:12"},
        {[](status_board& b) {
             b.activity = static_cast<uint32_t>(board_activity::notification);
             b.kind = board_notification::control_event;
             b.panel.set("1");
             b.control.set("Sources");
             b.text.set("index=3");
         },
         "the script crashed (SIGSEGV) during the control event 1/Sources index=3 at 1000 ms, demo.scenario:12"},
        {[](status_board& b) {
             b.activity = static_cast<uint32_t>(board_activity::notification);
             b.kind = board_notification::router_report;
             // The numbers are read by position for this kind: device, destination, source. 11, 2,
             // 3 with the text "CAM 3" become "device 11 destination 2 (source 3 'CAM 3')".
             b.numbers[0] = 11;
             b.numbers[1] = 2;
             b.numbers[2] = 3;
             b.text.set("CAM 3");
         },
         "the script crashed (SIGSEGV) during the router report of device 11 destination 2 (source 3 'CAM 3') at "
         "1000 ms, demo.scenario:12"},
        {[](status_board& b) {
             b.activity = static_cast<uint32_t>(board_activity::notification);
             b.kind = board_notification::host_query;
             b.text.set("return.all");
         },
         "the script crashed (SIGSEGV) during the host query 'return.all' at 1000 ms, demo.scenario:12"},
        {[](status_board& b) {
             // The kind and text still describe the query being answered; only the activity
             // changes, and it puts "the hand-back of its answer to" in front.
             b.activity = static_cast<uint32_t>(board_activity::answer_hand_back);
             b.kind = board_notification::host_query;
             b.text.set("return.all");
         },
         "the script crashed (SIGSEGV) during the hand-back of its answer to the host query 'return.all' at 1000 "
         "ms, demo.scenario:12"},
        {[](status_board& b) { b.origin.clear(); b.activity = static_cast<uint32_t>(board_activity::entry_function); },
         "the script crashed (SIGSEGV) during load_vrix_client_script at 1000 ms"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe_ending(crashed(c.fill)), c.text);
}

TEST(outcome_text, the_last_command_of_the_call_is_named_and_a_long_one_cut) {
    const child_outcome outcome = crashed([](status_board& b) {
        b.activity = static_cast<uint32_t>(board_activity::notification);
        b.kind = board_notification::timer_tick;
        b.numbers[0] = 1;
        // Of the 300 characters the sentence keeps the first 160 and marks the cut with three dots
        // inside the closing quote.
        b.last_command.set(std::string(300, 'x'));
    });
    EXPECT_EQ(describe_ending(outcome), "the script crashed (SIGSEGV) during the timer tick of timer 1 at 1000 ms, "
                                        "demo.scenario:12; the last command it sent: '" +
                                            std::string(160, 'x') + "...'");
}

TEST(outcome_text, texts_from_the_script_are_escaped) {
    const child_outcome outcome = crashed([](status_board& b) {
        b.activity = static_cast<uint32_t>(board_activity::notification);
        b.kind = board_notification::host_query;
        // Control characters come out as a backslash, x and two hexadecimal digits, so a script's
        // text cannot break the line or steer a terminal. The newline becomes \x0A, and the b
        // after it is the letter from the text. Escape becomes \x1B, while the quotes of the
        // command stay as they are.
        b.text.set("a\nb");
        b.last_command.set("TP '\x1b[2J'");
    });
    EXPECT_EQ(describe_ending(outcome), "the script crashed (SIGSEGV) during the host query 'a\\x0Ab' at 1000 ms, "
                                        "demo.scenario:12; the last command it sent: 'TP '\\x1B[2J''");
}

TEST(outcome_text, durations) {
    // From one second up the text is in seconds without trailing zeros, so 1500 ms gives 1.5 and
    // 2050 ms keeps the inner zero as 2.05. Below a second it stays in milliseconds.
    EXPECT_EQ(duration_text(10s), "10 s");
    EXPECT_EQ(duration_text(1500ms), "1.5 s");
    EXPECT_EQ(duration_text(2050ms), "2.05 s");
    EXPECT_EQ(duration_text(250ms), "250 ms");
}

}  // namespace
}  // namespace vrix_host::supervisor
