#include "model/address_map.h"

namespace vrix_host {

bool address_map::erase(const void* key) {
    if (size_ == 0 || key == nullptr) return false;
    const std::size_t mask = entries_.size() - 1;
    std::size_t hole = home(key);
    while (entries_[hole].key != key) {
        if (entries_[hole].key == nullptr) return false;
        hole = (hole + 1) & mask;
    }
    // Backward shift: every entry after the hole, up to the next free slot, that would no
    // longer be found past the hole moves into it; no tombstones are left behind.
    for (std::size_t next = (hole + 1) & mask; entries_[next].key != nullptr; next = (next + 1) & mask) {
        const std::size_t wanted = home(entries_[next].key);
        // Stays where it is when its home lies cyclically in (hole, next].
        const bool stays = hole < next ? (wanted > hole && wanted <= next) : (wanted > hole || wanted <= next);
        if (stays) continue;
        entries_[hole] = entries_[next];
        hole = next;
    }
    entries_[hole] = entry{};
    --size_;
    return true;
}

void address_map::clear() {
    entries_.clear();
    size_ = 0;
    shift_ = 64;
}

void address_map::grow() {
    std::vector<entry> old = std::move(entries_);
    const std::size_t length = old.empty() ? 64 : old.size() * 2;
    entries_.assign(length, entry{});
    shift_ = 64;
    for (std::size_t n = length; n > 1; n >>= 1) --shift_;
    size_ = 0;
    for (const entry& e : old) {
        if (e.key != nullptr) put(e.key, e.value);
    }
}

}  // namespace vrix_host
