/*
 * Follows every reply buffer by its address, from the moment it is given until it is forgotten.
 * Fresh and kept replies both go through one routine that fills a block and a slot and enters the
 * address in a map; a hand-back looks the address up there and either moves the record from held
 * to handed back or words a breach. The order lists name records by slot and number, so entries
 * whose slot was reused are skipped. Forgetting comes late and in batches, and recycles slots and
 * small blocks.
 */
#include "model/ledger.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/message_text.h"

namespace vrix_host {

// A forgotten record has a null block, which free() ignores, so a spare block is freed once, by
// the second loop.
ledger::~ledger() {
    for (reply_record& r : records_) std::free(r.block);
    for (char* block : spare_blocks_) std::free(block);
}

uint32_t ledger::record(std::string_view text, std::string_view command, state now) {
    // Two NULs are added: "OK" answering "PI" needs 2 + 2 + 2 = 6 bytes, with the command at
    // offset 3, and gets a block of 128.
    const std::size_t needed = text.size() + command.size() + 2;
    char* block = nullptr;
    std::size_t size = needed;
    if (needed <= pooledBlockSize) {
        size = pooledBlockSize;
        if (!spare_blocks_.empty()) {
            block = spare_blocks_.back();
            spare_blocks_.pop_back();
        }
    }
    if (block == nullptr) block = static_cast<char*>(std::malloc(size));
    // Thrown before any slot or map entry is touched: a spare block is never null, so a failed
    // allocation leaves the ledger as it was.
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    std::memcpy(block + text.size() + 1, command.data(), command.size());
    block[text.size() + 1 + command.size()] = '\0';
    uint32_t slot = 0;
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
    }
    // A record the table still had at this address would be one whose block was freed
    // without forgetting it, which never happens; its slot goes, not the new block. (A spare
    // block's entry is simply overwritten.)
    const uint32_t stale = slot_of_.exchange(block, slot);
    if (stale != address_map::none && stale != spareBlock) {
        records_[stale] = reply_record{};
        free_slots_.push_back(stale);
    }
    // A free slot's record is empty (its `given` among the rest): filled field by field.
    reply_record& r = records_[slot];
    r.now = now;
    r.awaiting_given = false;
    r.command_at = static_cast<uint32_t>(text.size() + 1);
    r.command_length = static_cast<uint32_t>(command.size());
    r.block_size = static_cast<uint32_t>(size);
    // Counting starts at 1, since 0 marks a free slot.
    r.number = ++numbered_;
    r.block = block;
    return slot;
}

// Null once the record is forgotten (number 0) or its slot holds a later reply. The pointer lasts
// only until record() next grows the table.
ledger::reply_record* ledger::live(record_ref ref) {
    reply_record& r = records_[ref.slot];
    return r.number == ref.number ? &r : nullptr;
}

void* ledger::fresh_reply(std::string_view text, std::string_view command, const ledger_context& given) {
    const uint32_t slot = record(text, command, state::held);
    reply_record& r = records_[slot];
    // A deferred context refers to things that live only during this call, so it can't be stored:
    // the record is noted for word_given() instead. A plain text is copied at once.
    if (given.deferred()) {
        r.awaiting_given = true;
        ++awaiting_given_;
        given_in_call_.push_back({slot, r.number});
    } else {
        r.given = std::make_shared<const std::string>(given.text());
    }
    ++given_;
    return r.block;
}

const char* ledger::kept_reply(std::string_view text, std::string_view command) {
    const uint32_t slot = record(text, command, state::kept);
    const char* block = records_[slot].block;
    kept_order_.push_back({slot, records_[slot].number});
    // Trimming waits for twice the limit, so the erase runs once in thousands of replies: at 8193
    // entries the oldest 4097 go and 4096 stay, the new one among them.
    if (kept_order_.size() > 2 * keptTexts) {
        // The older half goes; the script only ever tests a kept text for null at once.
        const std::size_t drop = kept_order_.size() - keptTexts;
        for (std::size_t i = 0; i < drop; ++i) {
            if (live(kept_order_[i]) != nullptr) forget(kept_order_[i].slot);
        }
        kept_order_.erase(kept_order_.begin(), kept_order_.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    return block;
}

void ledger::word_given(const ledger_context& when) {
    std::shared_ptr<const std::string> worded;
    for (const record_ref ref : given_in_call_) {
        reply_record* r = live(ref);
        // A reply handed back during the call has lost its flag, and perhaps its slot; either way
        // it needs no wording.
        if (r == nullptr || !r->awaiting_given) continue;
        r->awaiting_given = false;
        --awaiting_given_;
        if (r->now != state::held || r->given) continue;
        // Worded at the first reply that needs it, then shared by the others.
        if (!worded) worded = std::make_shared<const std::string>(when.text());
        r->given = worded;
    }
}

std::string_view ledger::hand_back(const void* buffer, const ledger_context& context) {
    if (buffer == nullptr) {
        ++null_hand_backs_;
        return {};
    }
    const uint32_t slot = slot_of(buffer);
    // The test for none must come first, as that value is no index into the table.
    if (slot == address_map::none || records_[slot].now != state::held) return refused_hand_back(buffer, slot, context);
    reply_record& r = records_[slot];
    r.now = state::handed_back;
    if (r.awaiting_given) {
        r.awaiting_given = false;
        --awaiting_given_;
    }
    ++handed_back_;
    // The record stays in the map as handed back, which is how a second hand-back of the address
    // is recognised.
    released_order_.push_back({slot, r.number});
    if (released_order_.size() > keptReleased) {
        // The command stays readable for the caller: the buffer just handed back is the
        // newest, and only the older half is forgotten.
        forget_oldest_released();
    }
    return r.command();
}

// Changes neither the record nor the hand-back count; a known buffer still yields its command to
// the caller.
std::string_view ledger::refused_hand_back(const void* buffer, uint32_t slot, const ledger_context& context) {
    if (slot == address_map::none) {
        breach("the script handed back " + address_text(buffer) + ", which the host never gave it (" +
               context.text() + ")");
        return {};
    }
    const reply_record& r = records_[slot];
    if (r.now == state::kept) {
        breach("the script handed back the reply to " + in_quotes(r.command()) +
               ", a text the host keeps: a reply the script only tests for null is never handed back (" +
               context.text() + ")");
    } else {
        breach("the script handed back the reply to " + in_quotes(r.command()) + " a second time (" +
               context.text() + ")");
    }
    return r.command();
}

void ledger::forget(uint32_t slot) {
    reply_record& r = records_[slot];
    if (r.awaiting_given) --awaiting_given_;
    // Larger replies have sizes above 128, so the size alone tells a pooled block. Its map entry
    // becomes spareBlock, which slot_of() reports as none, just as for an erased address.
    if (r.block_size == pooledBlockSize) {
        slot_of_.put(r.block, spareBlock);
        spare_blocks_.push_back(r.block);
    } else {
        slot_of_.erase(r.block);
        std::free(r.block);
    }
    // From here live() and the scans for held replies pass over the slot.
    r.number = 0;
    r.awaiting_given = false;
    r.block = nullptr;
    if (r.given) r.given.reset();
    free_slots_.push_back(slot);
}

void ledger::forget_oldest_released() {
    // At 8193 entries 4096 are dropped, leaving the newest 4097.
    const std::size_t drop = released_order_.size() / 2;
    for (std::size_t i = 0; i < drop; ++i) {
        const reply_record* r = live(released_order_[i]);
        if (r != nullptr && r->now == state::handed_back) forget(released_order_[i].slot);
    }
    released_order_.erase(released_order_.begin(), released_order_.begin() + static_cast<std::ptrdiff_t>(drop));
}

void ledger::command_after_close(std::string_view command, const ledger_context& context) {
    breach("the script sent " + in_quotes(command) + " after 'AS' (" + context.text() + ")");
}

void ledger::breach(std::string message) {
    ++breach_count_;
    // Copied here before the move below. Past the limit a breach is still counted and still
    // reaches new_breaches_, which only clear_new_breaches() empties.
    if (breaches_.size() < keptBreaches) breaches_.push_back(message);
    new_breaches_.push_back(std::move(message));
}

void ledger::script_unloaded() {
    std::vector<reply_record*> held;
    for (reply_record& r : records_) {
        if (r.number != 0 && r.now == state::held) held.push_back(&r);
    }
    // Slots are reused, so table order isn't the order of giving: reply 9 may sit in slot 0 and
    // reply 2 in slot 1, yet 2 is reported first.
    std::sort(held.begin(), held.end(), [](const reply_record* a, const reply_record* b) { return a->number < b->number; });
    for (reply_record* r : held) {
        breach("the script still held the reply to " + in_quotes(r->command()) + " (given " +
               (r->given ? *r->given : std::string("during a call of the script")) + ") when it was unloaded");
        // Counted once: a second unload finds nothing held.
        r->now = state::handed_back;
        if (r->awaiting_given) {
            r->awaiting_given = false;
            --awaiting_given_;
        }
    }
}

// Scans the whole table, so its cost grows with the number of slots.
std::size_t ledger::replies_held() const {
    return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(), [](const reply_record& r) {
        return r.number != 0 && r.now == state::held;
    }));
}

}  // namespace vrix_host
