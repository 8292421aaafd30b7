// Notifications waiting for delivery. What a command causes (the router reports of "RC" and
// "RP") is queued here and delivered only after the notification during which the command
// came has returned: the host never calls the script from inside one of its commands.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "model/notification.h"

namespace vrix_host {

class notification_queue {
public:
    void push(notification n) { waiting_.push_back(std::move(n)); }
    std::optional<notification> pop() {
        if (waiting_.empty()) return std::nullopt;
        notification n = std::move(waiting_.front());
        waiting_.pop_front();
        return n;
    }
    std::size_t size() const { return waiting_.size(); }
    bool empty() const { return waiting_.empty(); }
    // Drops what is waiting and says how much that was.
    std::size_t clear() {
        const std::size_t dropped = waiting_.size();
        waiting_.clear();
        return dropped;
    }

private:
    std::deque<notification> waiting_;
};

}  // namespace vrix_host
