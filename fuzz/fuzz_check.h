// What the fuzz targets share: a check that ends the run with a message when a property of a
// reader does not hold (libFuzzer then keeps the input as a finding), and the input as a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vrix_fuzz {

// Ends the process when `holds` is false, naming the property.
inline void check(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::fflush(stderr);
    std::abort();
}

inline std::string text_of(const uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input up to its first NUL, as a C text from a script or the host would be.
inline std::string c_text_of(const uint8_t* data, std::size_t size) {
    const std::string all = text_of(data, size);
    return std::string(all.c_str());
}

// Reads bytes of the input one at a time; past the end it gives zeros.
class byte_reader {
public:
    byte_reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    // A text of up to `longest` bytes: its length, then its bytes.
    std::string text(std::size_t longest) {
        const std::size_t length = next() % (longest + 1);
        std::string out;
        while (out.size() < length && !done()) out += static_cast<char>(next());
        return out;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace vrix_fuzz
