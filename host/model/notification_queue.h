// Notifications waiting for delivery. What a command causes (the router reports of "RC" and
// "RP") is queued here and delivered only after the notification during which the command
// came has returned: the host never calls the script from inside one of its commands.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

#include "model/notification.h"

namespace vrix_host {

class notification_queue {
public:
    // A notification, or what one is made from (a router_report, say), made in its place.
    template <class Notification>
    void push(Notification&& n) {
        waiting_.emplace_back(std::forward<Notification>(n));
    }
    // Moves the first notification into `into` and removes it; false when none waits. A
    // caller that pops into the same notification again and again reuses its texts' buffers.
    bool pop(notification& into) {
        if (waiting_.empty()) return false;
        into = std::move(waiting_.front());
        waiting_.pop_front();
        return true;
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
