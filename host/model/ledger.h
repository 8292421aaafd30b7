// The protocol ledger: every buffer that crosses between host and script, who made it, who
// holds it and what became of it, and every breach of the rules on them.
//
// Replies the script reads ("RN", "SD", "XI", "TG") are fresh buffers that the script hands
// back exactly once. Replies it only tests for null ("PI", "PS") are texts the host keeps,
// never handed back. Answer buffers of host queries are the script's; the host hands each back
// once. A breach is recorded with the context that caused it (the notification and the last
// command) and fails the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vrix_host {

class ledger {
public:
    // Buffers handed back are kept, not freed, until this many have gathered, so that a second
    // hand-back is recognised as one and not mistaken for the hand-back of a new reply that
    // happens to reuse the address.
    static constexpr std::size_t keptReleased = 100000;

    ledger() = default;
    ~ledger();
    ledger(const ledger&) = delete;
    ledger& operator=(const ledger&) = delete;

    // A fresh buffer holding `text` and its NUL, given as the reply to `command`; the script
    // must hand it back. `context` says when it was given.
    void* fresh_reply(const std::string& text, const std::string& command, const std::string& context);
    // A text the host keeps, given as the reply to `command`; the script must not hand it back.
    const char* kept_reply(const std::string& text, const std::string& command);

    // The script hands `buffer` back (CB_RELEASE). Returns the command whose reply it was, or
    // the empty text (also for null, which is counted and otherwise ignored); breaches are
    // recorded with `context`.
    std::string hand_back(const void* buffer, const std::string& context);

    // Whether `buffer` is a reply the host gave (held, handed back or kept).
    bool gave(const void* buffer) const { return buffer != nullptr && replies_.count(buffer) != 0; }

    // The script sent `command` after "AS".
    void command_after_close(const std::string& command, const std::string& context);
    // Any other breach of the protocol, already worded.
    void breach(const std::string& message);

    // The script is unloaded: every reply it still holds is a breach.
    void script_unloaded();

    const std::vector<std::string>& breaches() const { return breaches_; }
    bool clean() const { return breaches_.empty(); }
    std::size_t replies_given() const { return given_; }
    std::size_t replies_handed_back() const { return handed_back_; }
    std::size_t null_hand_backs() const { return null_hand_backs_; }
    std::size_t replies_held() const;

private:
    enum class state { held, handed_back, kept };

    struct reply_record {
        state now = state::held;
        std::string command;
        std::string context;
        char* buffer = nullptr;  // fresh replies: the block to free
    };

    void forget_oldest_released();

    std::map<const void*, reply_record> replies_;
    std::vector<const void*> released_order_;
    std::vector<std::unique_ptr<std::string>> kept_texts_;
    std::vector<std::string> breaches_;
    std::size_t given_ = 0;
    std::size_t handed_back_ = 0;
    std::size_t null_hand_backs_ = 0;
};

}  // namespace vrix_host
