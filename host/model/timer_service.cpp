/*
 * Keeps timers on a clock that moves only when advance() is called. Each tick fires with the clock
 * set to its due time, so a timer started by the handler counts from there.
 */
#include "model/timer_service.h"

namespace vrix_host {

void timer_service::start(int32_t id, int32_t interval_ms) {
    running_timer& t = timers_[id];
    t.interval = interval_ms;
    t.due = now_ + interval_ms;
    t.started = ++starts_;
}

bool timer_service::stop(int32_t id) {
    return timers_.erase(id) != 0;
}

int32_t timer_service::interval(int32_t id) const {
    const auto found = timers_.find(id);
    return found == timers_.end() ? 0 : found->second.interval;
}

std::vector<int32_t> timer_service::running_ids() const {
    std::vector<int32_t> ids;
    for (const auto& [id, t] : timers_) ids.push_back(id);
    return ids;
}

std::optional<int64_t> timer_service::next_due() const {
    std::optional<int64_t> next;
    for (const auto& [id, t] : timers_) {
        if (!next || t.due < *next) next = t.due;
    }
    return next;
}

// With one timer of 100 ms due at 1100 and the clock at 1000, advance(250) fires at 1100 and 1200
// and ends at 1250, leaving 1300 due. Timers due together fire in the order they were started.
bool timer_service::advance(int64_t ms, const std::function<void(int32_t id)>& fire) {
    const int64_t until = now_ + (ms > 0 ? ms : 0);
    for (int64_t ticks = 0;; ++ticks) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due > until) continue;
            if (next == timers_.end() || it->second.due < next->second.due ||
                (it->second.due == next->second.due && it->second.started < next->second.started)) {
                next = it;
            }
        }
        if (next == timers_.end()) break;
        // Ends a run that would not finish, such as a timer with interval 0. The clock then stays
        // at the last tick.
        if (ticks == maxTicksPerAdvance) return false;
        // Copied because the handler may erase the timer, which would leave `next` invalid.
        const int32_t id = next->first;
        const uint64_t started = next->second.started;
        now_ = next->second.due;
        fire(id);
        // Unless the tick's handler stopped or restarted the timer, its next tick is one
        // interval on.
        const auto again = timers_.find(id);
        if (again != timers_.end() && again->second.started == started) {
            again->second.due += again->second.interval;
        }
    }
    now_ = until;
    return true;
}

}  // namespace vrix_host
