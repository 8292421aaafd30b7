// The host's timers on a virtual clock. "ET id interval" starts timer `id` (its first tick
// falls one interval from now; starting a running timer starts it afresh), "ET id" stops it.
// Time moves only when the host is told that it passes, and the ticks due meanwhile come out
// in time order; ticks due at the same moment come out in the order their timers were started.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vrix_host {

class timer_service {
public:
    // Ticks delivered by one advance at most; a timer of 1 ms cannot flood the host forever.
    static constexpr int64_t maxTicksPerAdvance = 1000000;

    int64_t now() const { return now_; }

    void start(int32_t id, int32_t interval_ms);
    // False when the timer was not running.
    bool stop(int32_t id);
    bool running(int32_t id) const { return timers_.count(id) != 0; }
    int32_t interval(int32_t id) const;
    std::vector<int32_t> running_ids() const;
    // The time of the next tick due, none when no timer runs: where a front end that steps the
    // clock from tick to tick moves it to.
    std::optional<int64_t> next_due() const;

    // Moves the clock `ms` forward. For each tick due up to then, in time order, the clock
    // stands at the tick's time and `fire` runs with the timer's id; `fire` may start and stop
    // timers, the ticking one included. Returns false when it stopped at maxTicksPerAdvance
    // ticks; the clock then stands at the last tick.
    bool advance(int64_t ms, const std::function<void(int32_t id)>& fire);

private:
    struct running_timer {
        int32_t interval = 0;
        int64_t due = 0;
        uint64_t started = 0;  // start order; a restart gets a new one
    };

    int64_t now_ = 0;
    uint64_t starts_ = 0;
    std::map<int32_t, running_timer> timers_;
};

}  // namespace vrix_host
