// The protocol ledger: every buffer that crosses between host and script, who made it, who
// holds it and what became of it, and every breach of the rules on them.
//
// Replies the script reads ("RN", "SD", "XI", "TG") are fresh buffers that the script hands
// back exactly once. Replies it only tests for null ("PI", "PS") are texts the host keeps,
// never handed back. Answer buffers of host queries are the script's; the host hands each back
// once. A breach is recorded with the context that caused it (the notification and the last
// command) and fails the run.
//
// Bounded memory over any run: handed-back buffers and kept texts are forgotten after
// keptReleased and keptTexts of them, and breaches beyond keptBreaches are counted, not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/address_map.h"

namespace vrix_host {

// When something happened, for the ledger's messages: a text, or a function that words it
// when a message needs it (the host's context costs a formatting it rarely needs). Refers to
// what it is made from; valid during the ledger call it is given to.
class ledger_context {
public:
    ledger_context(const char* text) : text_(text) {}
    ledger_context(const std::string& text) : text_(text) {}
    template <class Words>
        requires requires(const Words& w) { std::string(w()); }
    ledger_context(const Words& words)
        : words_([](const void* w) { return std::string((*static_cast<const Words*>(w))()); }), state_(&words) {}

    bool deferred() const { return words_ != nullptr; }
    std::string text() const { return words_ != nullptr ? words_(state_) : std::string(text_); }

private:
    std::string_view text_;
    std::string (*words_)(const void*) = nullptr;
    const void* state_ = nullptr;
};

class ledger {
public:
    // Buffers handed back are kept, not freed, until this many have gathered, so that a second
    // hand-back is recognised as one and not mistaken for the hand-back of a new reply that
    // happens to reuse the address.
    static constexpr std::size_t keptReleased = 8192;
    // Kept texts ("OK" of "PI") that the host remembers; older ones are forgotten (a hand-back
    // of one is then a buffer the host never gave).
    static constexpr std::size_t keptTexts = 4096;
    // Breaches kept word for word; all are counted.
    static constexpr std::size_t keptBreaches = 1000;

    ledger() = default;
    ~ledger();
    ledger(const ledger&) = delete;
    ledger& operator=(const ledger&) = delete;

    // A fresh buffer holding `text` and its NUL, given as the reply to `command`; the script
    // must hand it back. `given` says when; a deferred one is worded only if the reply is
    // still held when the call of the script ends (call_ended).
    void* fresh_reply(std::string_view text, std::string_view command, const ledger_context& given);
    // A text the host keeps, given as the reply to `command`; the script must not hand it back.
    const char* kept_reply(std::string_view text, std::string_view command);
    // A call of the script has ended: the replies given in it with a deferred context that it
    // still holds get `when`, worded once.
    void call_ended(const ledger_context& when) {
        // Nearly always the script has handed back every reply of the call by its end: then
        // nothing is worded.
        if (awaiting_given_ > 0 && !given_in_call_.empty()) word_given(when);
        given_in_call_.clear();
    }

    // The script hands `buffer` back (CB_RELEASE). Returns the command whose reply it was, or
    // the empty text (also for null, which is counted and otherwise ignored), valid until the
    // next call of the ledger; breaches are recorded with `context`.
    std::string_view hand_back(const void* buffer, const ledger_context& context);

    // Whether `buffer` is a reply the host gave (held, handed back or kept).
    bool gave(const void* buffer) const { return slot_of(buffer) != address_map::none; }

    // The script sent `command` after "AS".
    void command_after_close(std::string_view command, const ledger_context& context);
    // Any other breach of the protocol, already worded.
    void breach(std::string message);

    // The script is unloaded: every reply it still holds is a breach.
    void script_unloaded();

    // The first keptBreaches breaches.
    const std::vector<std::string>& breaches() const { return breaches_; }
    std::size_t breach_count() const { return breach_count_; }
    bool clean() const { return breach_count_ == 0; }
    // The breaches recorded since the last clear_new_breaches, for a trace.
    const std::vector<std::string>& new_breaches() const { return new_breaches_; }
    void clear_new_breaches() { new_breaches_.clear(); }

    std::size_t replies_given() const { return given_; }
    std::size_t replies_handed_back() const { return handed_back_; }
    std::size_t null_hand_backs() const { return null_hand_backs_; }
    std::size_t replies_held() const;

private:
    enum class state : uint8_t { held, handed_back, kept };

    // One block holds the reply's text and, after its NUL, the command it answers. Records
    // live in slots that are reused once forgotten; `number` tells a record from an earlier
    // one in the same slot.
    struct reply_record {
        state now = state::held;
        bool awaiting_given = false;  // given with a deferred context in the current call
        uint32_t command_at = 0;      // offset of the command in `block`
        uint32_t command_length = 0;
        uint32_t block_size = 0;      // bytes allocated for `block`
        uint64_t number = 0;          // the order in which the host gave it; 0: a free slot
        char* block = nullptr;
        std::shared_ptr<const std::string> given;  // when it was given, once worded

        std::string_view command() const { return {block + command_at, command_length}; }
    };
    // Replies whose text and command fit this many bytes (nearly all) get blocks of exactly
    // this size, and a forgotten one's block is kept for the next such reply instead of
    // being freed: a reply then costs no allocation.
    static constexpr std::size_t pooledBlockSize = 128;
    // A record as it was when noted: gone when its slot holds another number since.
    struct record_ref {
        uint32_t slot = 0;
        uint64_t number = 0;
    };

    // The slot of the record of `buffer`, or address_map::none.
    uint32_t slot_of(const void* buffer) const {
        const uint32_t slot = slot_of_.find(buffer);
        return slot == spareBlock ? address_map::none : slot;
    }
    uint32_t record(std::string_view text, std::string_view command, state now);
    // hand_back of a buffer the host never gave (slot none), of a kept text or of a reply
    // handed back before: the breach, worded apart from the hand-back of a held reply.
    std::string_view refused_hand_back(const void* buffer, uint32_t slot, const ledger_context& context);
    // call_ended for the replies of the call still held: each gets `when`.
    void word_given(const ledger_context& when);
    reply_record* live(record_ref ref);
    void forget_oldest_released();
    void forget(uint32_t slot);

    std::vector<reply_record> records_;
    // What slot_of_ holds for a spare block: a spare block stays in the map, so that giving
    // it again overwrites its entry instead of removing it and adding it anew.
    static constexpr uint32_t spareBlock = address_map::none - 1;

    std::vector<char*> spare_blocks_;  // of pooledBlockSize bytes, from forgotten replies
    std::vector<uint32_t> free_slots_;
    address_map slot_of_;                     // block -> slot in records_, or spareBlock
    std::vector<record_ref> released_order_;
    std::vector<record_ref> kept_order_;
    std::vector<record_ref> given_in_call_;  // fresh replies of this call with a deferred context
    std::size_t awaiting_given_ = 0;          // of those, the ones still held
    std::vector<std::string> breaches_;
    std::vector<std::string> new_breaches_;
    std::size_t breach_count_ = 0;
    uint64_t numbered_ = 0;
    std::size_t given_ = 0;
    std::size_t handed_back_ = 0;
    std::size_t null_hand_backs_ = 0;
};

}  // namespace vrix_host
