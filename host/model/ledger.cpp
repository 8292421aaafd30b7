#include "model/ledger.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/message_text.h"

namespace vrix_host {

ledger::~ledger() {
    for (auto& [address, record] : replies_) std::free(record.block);
}

ledger::reply_record& ledger::record(char* block, std::string_view text, std::string_view command, state now) {
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    std::memcpy(block + text.size() + 1, command.data(), command.size());
    block[text.size() + 1 + command.size()] = '\0';
    reply_record& r = replies_[block];
    std::free(r.block);  // an old, forgotten record at a reused address; normally null
    r = reply_record{now, static_cast<uint32_t>(text.size() + 1), ++numbered_, block, nullptr};
    return r;
}

namespace {

char* new_block(std::string_view text, std::string_view command) {
    char* block = static_cast<char*>(std::malloc(text.size() + command.size() + 2));
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

void* ledger::fresh_reply(std::string_view text, std::string_view command, const ledger_context& given) {
    char* block = new_block(text, command);
    reply_record& r = record(block, text, command, state::held);
    if (given.deferred()) {
        given_in_call_.push_back(block);
    } else {
        r.given = std::make_shared<const std::string>(given.text());
    }
    ++given_;
    return block;
}

const char* ledger::kept_reply(std::string_view text, std::string_view command) {
    char* block = new_block(text, command);
    record(block, text, command, state::kept);
    kept_order_.push_back(block);
    if (kept_order_.size() > 2 * keptTexts) {
        // The older half goes; the script only ever tests a kept text for null at once.
        const std::size_t drop = kept_order_.size() - keptTexts;
        for (std::size_t i = 0; i < drop; ++i) forget(kept_order_[i]);
        kept_order_.erase(kept_order_.begin(), kept_order_.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    return block;
}

void ledger::call_ended(const ledger_context& when) {
    if (given_in_call_.empty()) return;
    std::shared_ptr<const std::string> worded;
    for (const void* address : given_in_call_) {
        const auto found = replies_.find(address);
        if (found == replies_.end() || found->second.now != state::held || found->second.given) continue;
        if (!worded) worded = std::make_shared<const std::string>(when.text());
        found->second.given = worded;
    }
    given_in_call_.clear();
}

std::string_view ledger::hand_back(const void* buffer, const ledger_context& context) {
    if (buffer == nullptr) {
        ++null_hand_backs_;
        return {};
    }
    const auto found = replies_.find(buffer);
    if (found == replies_.end()) {
        breach("the script handed back " + address_text(buffer) + ", which the host never gave it (" +
               context.text() + ")");
        return {};
    }
    reply_record& r = found->second;
    switch (r.now) {
    case state::kept:
        breach("the script handed back the reply to " + in_quotes(r.command()) +
               ", a text the host keeps: a reply the script only tests for null is never handed back (" +
               context.text() + ")");
        return r.command();
    case state::handed_back:
        breach("the script handed back the reply to " + in_quotes(r.command()) + " a second time (" +
               context.text() + ")");
        return r.command();
    case state::held:
        r.now = state::handed_back;
        ++handed_back_;
        released_order_.push_back(buffer);
        if (released_order_.size() > keptReleased) {
            // The command stays readable for the caller: the buffer just handed back is the
            // newest, and only the older half is forgotten.
            forget_oldest_released();
        }
        return r.command();
    }
    return {};
}

void ledger::forget(const void* address) {
    const auto found = replies_.find(address);
    if (found == replies_.end()) return;
    std::free(found->second.block);
    replies_.erase(found);
}

void ledger::forget_oldest_released() {
    const std::size_t drop = released_order_.size() / 2;
    for (std::size_t i = 0; i < drop; ++i) {
        const auto found = replies_.find(released_order_[i]);
        if (found != replies_.end() && found->second.now == state::handed_back) forget(released_order_[i]);
    }
    released_order_.erase(released_order_.begin(), released_order_.begin() + static_cast<std::ptrdiff_t>(drop));
}

void ledger::command_after_close(std::string_view command, const ledger_context& context) {
    breach("the script sent " + in_quotes(command) + " after 'AS' (" + context.text() + ")");
}

void ledger::breach(std::string message) {
    ++breach_count_;
    if (breaches_.size() < keptBreaches) breaches_.push_back(message);
    new_breaches_.push_back(std::move(message));
}

void ledger::script_unloaded() {
    std::vector<reply_record*> held;
    for (auto& [address, r] : replies_) {
        if (r.now == state::held) held.push_back(&r);
    }
    std::sort(held.begin(), held.end(), [](const reply_record* a, const reply_record* b) { return a->number < b->number; });
    for (reply_record* r : held) {
        breach("the script still held the reply to " + in_quotes(r->command()) + " (given " +
               (r->given ? *r->given : std::string("during a call of the script")) + ") when it was unloaded");
        // Counted once: a second unload finds nothing held.
        r->now = state::handed_back;
    }
}

std::size_t ledger::replies_held() const {
    return static_cast<std::size_t>(std::count_if(replies_.begin(), replies_.end(), [](const auto& entry) {
        return entry.second.now == state::held;
    }));
}

}  // namespace vrix_host
