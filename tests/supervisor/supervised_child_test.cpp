// The supervisor with real children: how each ends, what the board says afterwards, the
// watchdog, children side by side, and output that reaches its file whatever happens.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <thread>
#include <vector>

#include "supervisor/crash_safe_buffer.h"
#include "supervisor/outcome_text.h"
#include "supervisor/supervised_child.h"
#include "temp_file.h"

namespace vrix_host::supervisor {
namespace {

using namespace std::chrono_literals;

// A write through a pointer just above null: a segmentation fault that no sanitizer turns
// into a report of its own first.
void write_through_a_bad_pointer() {
    // Volatile, so the compiler cannot see the constant address and must carry out the write as it
    // stands.
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

void spin_forever() {
    // A loop without any side effect may be assumed to end and be removed; the atomic additions
    // keep this one running.
    std::atomic<uint64_t> turns{0};
    while (true) turns.fetch_add(1, std::memory_order_relaxed);
}

// The board as a front end leaves it while the script handles timer 1's tick at 1000 ms.
void begin_timer_tick(status_board& board) {
    // begin() comes last, when step, kind and timer number are in place, so a call that is marked
    // as running is already fully described.
    board.next_step("t.scenario:12", "wait 1s");
    board.kind = board_notification::timer_tick;
    board.numbers[0] = 1;
    board.begin(board_activity::notification, 1000);
}

// The default of 10 s is meant not to strike in a test about something else; tests of the watchdog
// pass a shorter one. The grace is the time between the request to stop and the kill.
child_options quick(std::chrono::milliseconds call_timeout = 10s) {
    child_options options;
    options.call_timeout = call_timeout;
    options.grace = 500ms;
    return options;
}

TEST(supervised_child, the_body_s_result_is_the_exit_status) {
    for (int status : {0, 1, 2, 42}) {
        // The body runs in a process of its own, so what it changes in its variables is not seen
        // here. It reports through its exit status, the board or a file.
        const child_outcome outcome = start([status](status_board&) { return status; }).wait();
        EXPECT_EQ(outcome.how, child_outcome::ending::exited);
        EXPECT_EQ(outcome.exit_status, status);
        // Holds for 1, 2 and 42 too: normal means that the child ended by itself, not that it
        // succeeded.
        EXPECT_TRUE(outcome.normal());
    }
}

TEST(supervised_child, a_fatal_signal_is_named_and_the_board_says_what_was_running) {
    // SIGKILL cannot be caught, so its row shows that the board outlives the child without any
    // help from a signal handler.
    const struct {
        const char* name;
        void (*die)();
    } cases[] = {
        {"SIGSEGV", write_through_a_bad_pointer},
        {"SIGABRT", [] { std::abort(); }},
        {"SIGFPE", [] { std::raise(SIGFPE); }},
        {"SIGKILL", [] { std::raise(SIGKILL); }},
    };
    for (const auto& c : cases) {
        const child_outcome outcome = start([&c](status_board& board) {
                                          begin_timer_tick(board);
                                          board.last_command.set("TP 'statesheet=QX_TakeLow' '1' 'Take'");
                                          c.die();
                                          // Reached only if the fault did not end the child; the
                                          // ending would then be `exited` and the assertion below
                                          // would fail.
                                          return 0;
                                      }).wait();
        ASSERT_EQ(outcome.how, child_outcome::ending::signalled) << c.name;
        EXPECT_EQ(outcome.signal_name, c.name);
        EXPECT_EQ(describe_ending(outcome), std::string("the script crashed (") + c.name +
                                                ") during the timer tick of timer 1 at 1000 ms, t.scenario:12; the "
                                                "last command it sent: 'TP 'statesheet=QX_TakeLow' '1' 'Take''");
    }
}

TEST(supervised_child, a_crash_outside_the_script_s_calls_is_the_host_s) {
    const child_outcome outcome = start([](status_board& board) {
                                      begin_timer_tick(board);
                                      // Closes the call, so the abort is put down to the host. The
                                      // time and the step stay on the board and still appear in
                                      // the sentence.
                                      board.end();
                                      std::abort();
                                      return 0;
                                  }).wait();
    EXPECT_EQ(describe_ending(outcome), "the host crashed (SIGABRT) outside the script's calls at 1000 ms, t.scenario:12");
}

TEST(supervised_child, a_call_that_does_not_return_is_stopped_by_the_watchdog) {
    const child_outcome outcome = start([](status_board& board) {
                                          begin_timer_tick(board);
                                          spin_forever();
                                          return 0;
                                      },
                                      quick(200ms))
                                      .wait();
    // The reason is the time limit, although a signal is what stops the child: a hang must not be
    // reported as a crash.
    ASSERT_EQ(outcome.how, child_outcome::ending::timed_out);
    // Tells the limit for one call from the limit for the whole run, which are worded differently.
    EXPECT_FALSE(outcome.whole_run);
    EXPECT_EQ(outcome.limit, 200ms);
    EXPECT_EQ(describe_ending(outcome),
              "the script hung (no return within 200 ms) during the timer tick of timer 1 at 1000 ms, t.scenario:12");
}

TEST(supervised_child, a_child_that_ignores_the_stop_request_is_killed_after_the_grace) {
    const child_outcome outcome = start([](status_board& board) {
                                          // With SIGTERM ignored the first request has no effect.
                                          // The child spins on after its 100 ms until the grace of
                                          // 500 ms is over; without the kill that follows, wait()
                                          // would not return.
                                          std::signal(SIGTERM, SIG_IGN);
                                          begin_timer_tick(board);
                                          spin_forever();
                                          return 0;
                                      },
                                      quick(100ms))
                                      .wait();
    EXPECT_EQ(outcome.how, child_outcome::ending::timed_out);
}

TEST(supervised_child, only_a_call_of_the_script_is_timed_not_the_front_end_nor_many_short_calls) {
    // Idle for longer than the limit, then many calls that each return at once.
    const child_outcome outcome = start([](status_board& board) {
                                          // Four times the limit of 100 ms, but with no call open,
                                          // so the watchdog must not count it.
                                          std::this_thread::sleep_for(400ms);
                                          const auto until = std::chrono::steady_clock::now() + 400ms;
                                          // The calls together also last about 400 ms. A watchdog
                                          // that added them up, or took two calls for one long
                                          // one, would stop the child here.
                                          while (std::chrono::steady_clock::now() < until) {
                                              board.begin(board_activity::notification, 0);
                                              board.end();
                                          }
                                          return 7;
                                      },
                                      quick(100ms))
                                      .wait();
    EXPECT_EQ(outcome.how, child_outcome::ending::exited);
    // The 7 shows that the body ran to its end.
    EXPECT_EQ(outcome.exit_status, 7);
}

TEST(supervised_child, the_whole_run_has_a_limit_of_its_own) {
    child_options options = quick();
    // The limit for a call stays at 10 s and no call is begun, so only this one can end the child.
    options.run_timeout = 200ms;
    const child_outcome outcome = start([](status_board& board) {
                                          board.next_step("t.scenario:3", "note waiting");
                                          std::this_thread::sleep_for(1h);
                                          return 0;
                                      },
                                      options)
                                      .wait();
    ASSERT_EQ(outcome.how, child_outcome::ending::timed_out);
    EXPECT_TRUE(outcome.whole_run);
    // The time is the board's virtual one, which nothing has moved; the child really ran for about
    // 200 ms.
    EXPECT_EQ(describe_ending(outcome), "the run took longer than 200 ms and was stopped at 0 ms, t.scenario:3");
}

TEST(supervised_child, children_run_side_by_side_and_are_waited_for_as_they_end) {
    std::vector<supervised_child> children;
    for (int i = 0; i < 3; ++i) {
        // The first ends last.
        children.push_back(start([i](status_board&) {
            // The sleeps are 300, 200 and 100 ms and the results 10, 11 and 12, so the children
            // end in the reverse of the order in which they were started.
            std::this_thread::sleep_for(std::chrono::milliseconds(300 - 100 * i));
            return 10 + i;
        }));
    }
    // The pointers are taken after the last push_back, since a growing vector would move the
    // children and leave them dangling.
    std::vector<supervised_child*> waiting = {&children[0], &children[1], &children[2]};
    std::vector<int> order;
    while (!waiting.empty()) {
        // The index counts within `waiting`, not `children`. As `waiting` shrinks the two differ,
        // so the child is reached through the pointer and then taken out, or it would be reported
        // again. No index means that the 5 s ran out.
        const std::optional<std::size_t> index = wait_any(waiting, 5s);
        ASSERT_TRUE(index.has_value());
        order.push_back(waiting[*index]->wait().exit_status);
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(*index));
    }
    EXPECT_EQ(order, (std::vector<int>{12, 11, 10}));
}

TEST(supervised_child, waiting_with_a_time_limit_and_ending_a_child) {
    supervised_child child = start([](status_board&) {
        std::this_thread::sleep_for(1h);
        return 0;
    });
    EXPECT_FALSE(child.poll().has_value());
    // An empty result means that the child is still running; the limit only ends the waiting, not
    // the child.
    EXPECT_FALSE(child.wait_for(50ms).has_value());
    EXPECT_FALSE(child.ended());
    child.kill();
    // True right after kill(), so kill() itself waits for the end, and wait() then gives the
    // outcome already known.
    ASSERT_TRUE(child.ended());
    EXPECT_EQ(child.wait().signal_name, "SIGKILL");
}

TEST(supervised_child, the_supervisor_sees_the_live_board_while_it_waits) {
    std::vector<uint32_t> steps_seen;
    child_options options;
    options.tick_interval = 20ms;
    // Runs in the supervisor while wait() is waiting, so it can fill a vector of the test.
    options.on_tick = [&](const status_board& board) { steps_seen.push_back(board.live_steps()); };
    const child_outcome outcome = start([](status_board& board) {
                                          board.next_step("t.scenario:1", "wait 1s");
                                          board.next_step("t.scenario:2", "wait 1s");
                                          // Keeps the child alive for many ticks of 20 ms after
                                          // its second step.
                                          std::this_thread::sleep_for(300ms);
                                          return 0;
                                      },
                                      options)
                                      .wait();
    EXPECT_TRUE(outcome.normal());
    ASSERT_FALSE(steps_seen.empty());
    // Only the last tick is certain to see both steps; an early one may come before the child has
    // made them.
    EXPECT_EQ(steps_seen.back(), 2u);
    EXPECT_EQ(outcome.board.origin.kept(), "t.scenario:2");
}

TEST(supervised_child, output_buffered_in_the_child_reaches_its_file_however_the_child_ends) {
    const struct {
        const char* ending;
        void (*end)();
        child_outcome::ending how;
    } cases[] = {
        {"return", [] {}, child_outcome::ending::exited},
        {"crash", write_through_a_bad_pointer, child_outcome::ending::signalled},
        {"hang", spin_forever, child_outcome::ending::timed_out},
    };
    for (const auto& c : cases) {
        testing::temp_file file;
        const child_outcome outcome = start([&](status_board& board) {
                                              crash_safe_buffer buffer(file.fd());
                                              std::ostream out(&buffer);
                                              // This line is flushed and the next two are not. The
                                              // file must hold the first once only, and the others
                                              // although nobody flushes them: on a return the
                                              // buffer's destructor writes them, but a crash or a
                                              // hang never gets that far.
                                              out << "== t.scenario:1: wait 1s\n";
                                              out.flush();
                                              out << "<< timer 1 tick at 1000 ms\n   > ET 1\n";
                                              begin_timer_tick(board);
                                              c.end();
                                              return 0;
                                          },
                                          quick(200ms))
                                          .wait();
        EXPECT_EQ(outcome.how, c.how) << c.ending;
        // The same text is expected for each ending, so nothing is missing, doubled or out of
        // order.
        EXPECT_EQ(file.content(), "== t.scenario:1: wait 1s\n<< timer 1 tick at 1000 ms\n   > ET 1\n") << c.ending;
    }
}

TEST(supervised_child, what_the_parent_buffered_before_the_start_is_written_once) {
    testing::temp_file file;
    {
        crash_safe_buffer buffer(file.fd());
        std::ostream out(&buffer);
        // Still in the buffer when the child starts. The child has a copy of that buffer, so
        // without care both processes would write the line.
        out << "before\n";
        start([&](status_board&) {
            out << "child\n";
            return 0;
        }).wait();
        out << "after\n";
    }
    // Shows the order as well: the parent's text is out before the child's, and the child's before
    // what the parent adds after the wait.
    EXPECT_EQ(file.content(), "before\nchild\nafter\n");
}

TEST(supervised_child, the_peak_memory_and_processor_time_of_the_child_are_measured) {
    // 64 MiB, that is 65536 KiB or 16384 pages of 4096 bytes.
    constexpr std::size_t size = 64 << 20;
    const child_outcome outcome = start([](status_board&) {
                                      // Every page touched, through a pointer the compiler cannot see through.
                                      volatile char* block = static_cast<char*>(std::malloc(size));
                                      for (std::size_t i = 0; i < size; i += 4096) block[i] = 1;
                                      // The last byte that the loop set to 1, so an exit status of
                                      // 1 shows that the loop ran to the end of the block.
                                      const int status = block[size - 4096];
                                      std::free(const_cast<char*>(block));
                                      return status;
                                  }).wait();
    EXPECT_EQ(outcome.exit_status, 1);
    // A lower bound only, since the rest of the child's memory comes on top of the 65536 KiB.
    EXPECT_GE(outcome.peak_memory_kib, static_cast<long>(size / 1024));
    EXPECT_GT(outcome.cpu_time.count(), 0) << "touching 16384 pages takes some processor time";
}

}  // namespace
}  // namespace vrix_host::supervisor
