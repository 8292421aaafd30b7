// Timers on the virtual clock: ticks in time order, restarts and stops from inside a tick.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/timer_service.h"

namespace vrix_host {
namespace {

// Moves a virtual clock by hand and checks when timers tick. The tests start timers and call
// advance, whose callback either collects ticks as id@time or counts them. The time is read from
// now() inside the callback, so the expected strings also require the clock to stand at the tick's
// own time while it is handled. The log is passed through std::ref, because a copy would collect
// the ticks in another object.
struct tick_log {
    timer_service& timers;
    std::vector<std::string> ticks;
    void operator()(int32_t id) { ticks.push_back(std::to_string(id) + "@" + std::to_string(timers.now())); }
};

TEST(timer_service, ticks_come_in_time_order_and_ties_in_start_order) {
    timer_service timers;
    timers.start(2, 300);
    timers.start(1, 200);
    tick_log log{timers, {}};
    timers.advance(650, std::ref(log));
    // Both timers are due at 600; timer 2 goes first because it was started first, although its id
    // is higher.
    EXPECT_EQ(log.ticks, (std::vector<std::string>{"1@200", "2@300", "1@400", "2@600", "1@600"}));
    EXPECT_EQ(timers.now(), 650);
}

TEST(timer_service, the_first_tick_is_one_interval_after_the_start) {
    timer_service timers;
    tick_log log{timers, {}};
    // The clock moves to 500 with no timer running, so the timer started next is due at 1500, not
    // 1000.
    timers.advance(500, std::ref(log));
    timers.start(1, 1000);
    timers.advance(999, std::ref(log));
    EXPECT_TRUE(log.ticks.empty());
    timers.advance(1, std::ref(log));
    EXPECT_EQ(log.ticks, (std::vector<std::string>{"1@1500"}));
}

TEST(timer_service, a_tick_may_stop_or_restart_timers) {
    timer_service timers;
    timers.start(1, 100);
    timers.start(2, 100);
    std::vector<std::string> ticks;
    // Restarted at 100, timer 2 is due at 350 and there starts timer 3 for 400. Its own ticks go
    // on at 600 and 850; the next, at 1100, lies past the end.
    timers.advance(1000, [&](int32_t id) {
        ticks.push_back(std::to_string(id) + "@" + std::to_string(timers.now()));
        if (id == 1 && timers.now() == 200) timers.stop(1);
        if (id == 2 && timers.now() == 100) timers.start(2, 250);  // afresh: next at 350
        if (id == 2 && timers.now() == 350) timers.start(3, 50);   // started during the wait
        if (id == 3) timers.stop(3);
    });
    EXPECT_EQ(ticks, (std::vector<std::string>{"1@100", "2@100", "1@200", "2@350", "3@400", "2@600", "2@850"}));
}

TEST(timer_service, restarting_a_running_timer_starts_it_afresh) {
    timer_service timers;
    timers.start(1, 1000);
    tick_log log{timers, {}};
    timers.advance(900, std::ref(log));
    // The tick that was due at 1000 is dropped, as the new interval counts from 900.
    timers.start(1, 1000);
    timers.advance(1000, std::ref(log));
    EXPECT_EQ(log.ticks, (std::vector<std::string>{"1@1900"}));
    EXPECT_TRUE(timers.stop(1));
    EXPECT_FALSE(timers.stop(1));
}

TEST(timer_service, the_next_tick_due_is_the_earliest_of_the_running_timers) {
    timer_service timers;
    EXPECT_EQ(timers.next_due(), std::nullopt);
    timers.start(1, 1000);
    timers.start(2, 300);
    EXPECT_EQ(timers.next_due(), 300);
    tick_log log{timers, {}};
    timers.advance(300, std::ref(log));  // timer 2 ticked: its next is at 600
    EXPECT_EQ(timers.next_due(), 600);
    timers.stop(2);
    EXPECT_EQ(timers.next_due(), 1000);
    timers.stop(1);
    EXPECT_EQ(timers.next_due(), std::nullopt);
}

TEST(timer_service, a_flood_of_ticks_stops_at_the_limit) {
    timer_service timers;
    timers.start(1, 1);
    int64_t count = 0;
    // An interval of 1 would give twice the limit in ticks; advance stops at the limit and returns
    // false.
    EXPECT_FALSE(timers.advance(timer_service::maxTicksPerAdvance * 2, [&](int32_t) { ++count; }));
    EXPECT_EQ(count, timer_service::maxTicksPerAdvance);
}

}  // namespace
}  // namespace vrix_host
