/*
 * Hands numbered texts from one publisher to several waiting streams through a bounded queue under
 * one mutex. publish() and close() change the state under the lock and then wake all waiters; each
 * stream keeps its own position, and next() moves it on by one update per call.
 */
#include "serve/event_hub.h"

namespace vrix_host::serve {

void event_hub::publish(uint64_t seq, std::string text) {
    {
        std::lock_guard lock(mutex_);
        recent_.push_back({seq, std::move(text)});
        while (recent_.size() > backlog_) recent_.pop_front();
    }
    changed_.notify_all();
}

event_hub::wait_result event_hub::next(uint64_t& after, std::string& text, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const bool woken = changed_.wait_for(lock, timeout, [&] {
        return closed_ || (!recent_.empty() && recent_.back().seq > after);
    });
    if (closed_) return wait_result::closed;
    if (!woken) return wait_result::timeout;
    if (recent_.front().seq > after + 1) return wait_result::lagged;
    // Relies on numbers without gaps: with `after` at 7 and a front numbered 5, index 8 - 5 = 3
    // holds update 8.
    const update& found = recent_[static_cast<std::size_t>(after + 1 - recent_.front().seq)];
    text = found.text;
    after = found.seq;
    return wait_result::update;
}

bool event_hub::join() {
    std::lock_guard lock(mutex_);
    if (closed_ || streams_ >= max_streams_) return false;
    ++streams_;
    return true;
}

void event_hub::leave() {
    std::lock_guard lock(mutex_);
    if (streams_ > 0) --streams_;
}

std::size_t event_hub::streams() const {
    std::lock_guard lock(mutex_);
    return streams_;
}

void event_hub::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool event_hub::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace vrix_host::serve
