// Internal to the script helper: a guard that hands a host reply back exactly once.
#pragma once

#include <utility>

// Runs `handBack` once: when handBack() is called, or else when the guard ends. An operation
// that reads a reply makes one right after the reply arrives, so that the reply goes back to
// the host also when copying or decoding it fails on exhausted memory.
template <typename HandBack>
class reply_guard {
public:
    explicit reply_guard(HandBack handBack) : handBack_(std::move(handBack)) {}
    ~reply_guard() { handBack(); }
    reply_guard(const reply_guard&) = delete;
    reply_guard& operator=(const reply_guard&) = delete;

    void handBack() {
        if (done_) return;
        done_ = true;
        handBack_();
    }

private:
    HandBack handBack_;
    bool done_ = false;
};
