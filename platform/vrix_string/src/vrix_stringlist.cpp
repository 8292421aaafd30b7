// The text list: items cut from a delimited text and joined back with a delimiter.

#include "vrix_string.h"

#include <cstring>
#include <new>

vrix_stringlist::vrix_stringlist() = default;

vrix_stringlist::vrix_stringlist(const vrix_stringlist& other) = default;

vrix_stringlist::vrix_stringlist(const vrix_string& text, char delimiter) {
    const char* rest = text;
    uint32_t restLength = text.length();
    if (restLength == 0) {
        return;
    }
    // Each item is cut from the text as it stands; the items are not scanned again.
    for (;;) {
        const void* found = std::memchr(rest, delimiter, restLength);
        const uint32_t itemLength = found != nullptr
                                        ? static_cast<uint32_t>(static_cast<const char*>(found) - rest)
                                        : restLength;
        items_.emplace_back();
        vrix_string& item = items_.back();
        item.assign(rest, itemLength);
        if (found == nullptr) {
            return;
        }
        rest += itemLength + 1;
        restLength -= itemLength + 1;
    }
}

vrix_stringlist::~vrix_stringlist() = default;

vrix_stringlist& vrix_stringlist::operator=(const vrix_stringlist& other) = default;

vrix_stringlistIterator vrix_stringlist::begin() { return vrix_stringlistIterator(items_.data()); }

vrix_stringlistIterator vrix_stringlist::end() {
    return vrix_stringlistIterator(items_.data() + items_.size());
}

uint32_t vrix_stringlist::count() const { return static_cast<uint32_t>(items_.size()); }

vrix_string vrix_stringlist::toString(char delimiter) const {
    vrix_string joined;
    if (items_.empty()) {
        return joined;
    }
    uint64_t total = items_.size() - 1;
    for (const vrix_string& item : items_) {
        total += item.length_;
    }
    if (total >= UINT32_MAX) {
        throw std::bad_alloc();
    }
    joined.reserve(static_cast<uint32_t>(total));
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) {
            // A NUL delimiter cannot stand inside a text: the items are then simply joined.
            joined.append(&delimiter, delimiter != '\0' ? 1 : 0);
        }
        joined.append(items_[i].data_, items_[i].length_);
    }
    return joined;
}
