// A map from buffer addresses to small numbers (the ledger's record slots): open addressing
// with linear probing in one array, so that finding the record of a buffer costs a multiply
// and, nearly always, one probe, and adding one allocates nothing once the table has grown.
// The null address is never a key. Not thread-safe; the ledger owns one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vrix_host {

class address_map {
public:
    static constexpr uint32_t none = UINT32_MAX;

    // The value of `key`, or none. Inline, as put: the ledger looks up buffers for every reply.
    uint32_t find(const void* key) const {
        if (size_ == 0 || key == nullptr) return none;
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t i = home(key);; i = (i + 1) & mask) {
            const entry& e = entries_[i];
            if (e.key == key) return e.value;
            if (e.key == nullptr) return none;
        }
    }
    // Sets the value of `key` (not null), adding it if it is not there.
    void put(const void* key, uint32_t value) { exchange(key, value); }
    // The same, in the same one look-up: returns the value `key` had, or none.
    uint32_t exchange(const void* key, uint32_t value) {
        if ((size_ + 1) * 2 > entries_.size()) grow();
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t i = home(key);; i = (i + 1) & mask) {
            entry& e = entries_[i];
            if (e.key == key) {
                const uint32_t had = e.value;
                e.value = value;
                return had;
            }
            if (e.key == nullptr) {
                e = entry{key, value};
                ++size_;
                return none;
            }
        }
    }
    // Removes `key`; false when it was not there.
    bool erase(const void* key);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();

private:
    struct entry {
        const void* key = nullptr;  // null: free
        uint32_t value = 0;
    };

    std::size_t home(const void* key) const {
        // Fibonacci hashing: the multiply spreads the low bits that aligned addresses share
        // over the top bits, which pick the slot.
        const auto bits = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void grow();

    std::vector<entry> entries_;  // a power of two long, or empty; at most half full
    std::size_t size_ = 0;
    unsigned shift_ = 64;         // 64 less the bits of the table's length
};

}  // namespace vrix_host
