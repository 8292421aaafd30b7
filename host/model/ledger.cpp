#include "model/ledger.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/message_text.h"

namespace vrix_host {

ledger::~ledger() {
    for (auto& [address, record] : replies_) std::free(record.buffer);
}

void* ledger::fresh_reply(const std::string& text, const std::string& command,
                          const std::string& context) {
    char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
    if (buffer == nullptr) throw std::bad_alloc();
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    reply_record& record = replies_[buffer];
    std::free(record.buffer);  // an old, forgotten record at a reused address; normally null
    record = reply_record{state::held, command, context, buffer};
    ++given_;
    return buffer;
}

const char* ledger::kept_reply(const std::string& text, const std::string& command) {
    kept_texts_.push_back(std::make_unique<std::string>(text));
    const char* address = kept_texts_.back()->c_str();
    replies_[address] = reply_record{state::kept, command, {}, nullptr};
    return address;
}

std::string ledger::hand_back(const void* buffer, const std::string& context) {
    if (buffer == nullptr) {
        ++null_hand_backs_;
        return {};
    }
    const auto found = replies_.find(buffer);
    if (found == replies_.end()) {
        breach("the script handed back " + address_text(buffer) + ", which the host never gave it (" +
               context + ")");
        return {};
    }
    reply_record& record = found->second;
    switch (record.now) {
    case state::kept:
        breach("the script handed back the reply to " + in_quotes(record.command) +
               ", a text the host keeps: a reply the script only tests for null is never handed back (" +
               context + ")");
        return record.command;
    case state::handed_back:
        breach("the script handed back the reply to " + in_quotes(record.command) + " a second time (" +
               context + ")");
        return record.command;
    case state::held:
        record.now = state::handed_back;
        ++handed_back_;
        released_order_.push_back(buffer);
        if (released_order_.size() > keptReleased) forget_oldest_released();
        return record.command;
    }
    return {};
}

void ledger::forget_oldest_released() {
    const std::size_t drop = released_order_.size() / 2;
    for (std::size_t i = 0; i < drop; ++i) {
        const auto found = replies_.find(released_order_[i]);
        if (found != replies_.end() && found->second.now == state::handed_back) {
            std::free(found->second.buffer);
            replies_.erase(found);
        }
    }
    released_order_.erase(released_order_.begin(), released_order_.begin() + static_cast<std::ptrdiff_t>(drop));
}

void ledger::command_after_close(const std::string& command, const std::string& context) {
    breach("the script sent " + in_quotes(command) + " after 'AS' (" + context + ")");
}

void ledger::breach(const std::string& message) {
    breaches_.push_back(message);
}

void ledger::script_unloaded() {
    for (auto& [address, record] : replies_) {
        if (record.now != state::held) continue;
        breach("the script still held the reply to " + in_quotes(record.command) + " (given " + record.context +
               ") when it was unloaded");
        // Counted once: a second unload finds nothing held.
        record.now = state::handed_back;
    }
}

std::size_t ledger::replies_held() const {
    return static_cast<std::size_t>(std::count_if(replies_.begin(), replies_.end(), [](const auto& entry) {
        return entry.second.now == state::held;
    }));
}

}  // namespace vrix_host
