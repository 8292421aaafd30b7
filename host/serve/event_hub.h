// The updates pushed to open pages. The host's thread publishes each update once, numbered;
// every event stream (one per open page, each on an HTTP worker thread) waits here for the
// updates after the last one it sent. A bounded backlog of recent updates is kept: a stream
// that falls further behind is told so and starts afresh from the whole state.
//
// Closing the hub wakes every waiting stream at once, so that the HTTP server can stop
// without waiting for a stream's next update.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace vrix_host::serve {

class event_hub {
public:
    explicit event_hub(std::size_t backlog = 512, std::size_t max_streams = 8)
        : backlog_(backlog), max_streams_(max_streams) {}

    // Called by the host's thread: update number `seq` (one more than the last) with `text`.
    void publish(uint64_t seq, std::string text);

    enum class wait_result {
        update,   // `text` is the update after `after`, and `after` is its number now
        timeout,  // nothing new within the time given
        lagged,   // the updates after `after` are no longer kept
        closed,   // the hub is closing: end the stream
    };
    // Called by an event stream: waits up to `timeout` for the update after number `after`.
    wait_result next(uint64_t& after, std::string& text, std::chrono::milliseconds timeout);

    // An event stream joins (false when max_streams are open already) and leaves.
    bool join();
    void leave();
    std::size_t streams() const;

    // Wakes every waiting stream and makes every later wait return `closed`.
    void close();
    bool closed() const;

private:
    struct update {
        uint64_t seq = 0;
        std::string text;
    };

    const std::size_t backlog_;
    const std::size_t max_streams_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<update> recent_;
    std::size_t streams_ = 0;
    bool closed_ = false;
};

}  // namespace vrix_host::serve
