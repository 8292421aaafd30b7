/*
 * Buffers stream output in memory and keeps a fixed table of buffers that a signal handler can
 * empty. The constructor claims a slot if one is free; the destructor writes what is left and
 * gives the slot back. Ordinary output enters through xsputn and overflow, flushes through sync,
 * and everything reaches the descriptor by way of write_fully. After the first failed write a
 * buffer stays failed and drops whatever it is later asked to write out.
 */
#include "supervisor/crash_safe_buffer.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vrix_host::supervisor {

namespace {

// A null slot is free. The array has a fixed size, so walking it in a signal handler takes no lock
// and no allocation.
std::atomic<crash_safe_buffer*> registered[crash_safe_buffer::max_registered];

long write_some(int fd, const char* data, std::size_t count) {
#if defined(_WIN32)
    // _write takes an unsigned count but returns an int, so one call is held to 1 GiB; the loop in
    // write_fully sends the rest.
    return _write(fd, data, static_cast<unsigned>(count > 0x40000000u ? 0x40000000u : count));
#else
    return static_cast<long>(::write(fd, data, count));
#endif
}

}  // namespace

// A capacity of 0 becomes 1, because overflow() stores a character right after emptying the buffer
// and needs room for it.
crash_safe_buffer::crash_safe_buffer(int fd, std::size_t capacity)
    : fd_(fd), storage_(new char[capacity > 0 ? capacity : 1]), capacity_(capacity > 0 ? capacity : 1) {
    setp(storage_.get(), storage_.get() + capacity_);
    for (auto& slot : registered) {
        // Set afresh for each slot, since a failed exchange overwrites it with the pointer found
        // there.
        crash_safe_buffer* empty = nullptr;
        if (slot.compare_exchange_strong(empty, this)) break;
    }
}

crash_safe_buffer::~crash_safe_buffer() {
    write_pending();
    for (auto& slot : registered) {
        crash_safe_buffer* self = this;
        if (slot.compare_exchange_strong(self, nullptr)) break;
    }
}

void crash_safe_buffer::write_out_all() noexcept {
    for (auto& slot : registered) {
        crash_safe_buffer* buffer = slot.load();
        if (buffer != nullptr) buffer->write_pending();
    }
}

// Repeats until all is written: if 6 of 10 bytes go out, data moves on by 6 and 4 remain. An
// interrupted call is retried; a result of 0 counts as failure, as the loop might otherwise never
// end.
bool crash_safe_buffer::write_fully(const char* data, std::size_t count) noexcept {
    if (failed_) return false;
    while (count > 0) {
        const long written = write_some(fd_, data, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failed_ = true;
            return false;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool crash_safe_buffer::write_pending() noexcept {
    char* begin = pbase();
    char* end = pptr();
    // Emptied before the write: a signal arriving during it writes nothing twice.
    setp(storage_.get(), storage_.get() + capacity_);
    return write_fully(begin, static_cast<std::size_t>(end - begin));
}

crash_safe_buffer::int_type crash_safe_buffer::overflow(int_type c) {
    if (!write_pending()) return traits_type::eof();
    // An eof argument asks only for emptying, and not_eof turns it into a value that means
    // success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

// With a capacity of 100 and 90 bytes pending, 10 more still fit; 30 more send the 90 out first
// and are then buffered; 100 or more send the 90 out and go straight to the descriptor, uncopied.
std::streamsize crash_safe_buffer::xsputn(const char* data, std::streamsize count) {
    const auto n = static_cast<std::size_t>(count);
    const auto room = static_cast<std::size_t>(epptr() - pptr());
    if (n <= room) {
        std::memcpy(pptr(), data, n);
        pbump(static_cast<int>(n));
        return count;
    }
    if (!write_pending()) return 0;
    if (n >= capacity_) return write_fully(data, n) ? count : 0;
    std::memcpy(pptr(), data, n);
    pbump(static_cast<int>(n));
    return count;
}

int crash_safe_buffer::sync() {
    return write_pending() ? 0 : -1;
}

}  // namespace vrix_host::supervisor
