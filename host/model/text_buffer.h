// A text copied into a buffer that only grows: refilling it with a text that fits is one copy,
// with none of a string's bookkeeping. The host keeps the last command of a call in one.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace vrix_host {

class text_buffer {
public:
    // Copies `text` (which must not lie in this buffer) in, NUL-terminated, and returns the
    // copy: valid until the next assign or the buffer's end.
    std::string_view assign(std::string_view text) {
        if (text.size() >= capacity_) grow(text.size() + 1);
        if (!text.empty()) std::memcpy(bytes_.get(), text.data(), text.size());
        bytes_[text.size()] = '\0';
        return {bytes_.get(), text.size()};
    }

private:
    void grow(std::size_t needed) {
        std::size_t capacity = capacity_ < 64 ? 64 : capacity_;
        while (capacity < needed) capacity *= 2;
        bytes_ = std::make_unique_for_overwrite<char[]>(capacity);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
};

}  // namespace vrix_host
