// Numbers as the files the validator reads store them: little-endian, read byte by byte so
// that the result does not depend on the order of this machine. The caller has checked that
// the `width` bytes at `at` lie inside its buffer.
#pragma once

#include <cstdint>

namespace vrix_host::validate {

inline uint64_t little_endian(const char* at, unsigned width) {
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value |= static_cast<uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}

}  // namespace vrix_host::validate
