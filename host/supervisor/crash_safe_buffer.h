// An output buffer over a file descriptor that loses nothing when the process dies: besides
// the usual writes when it is full or flushed, every live buffer is registered, and
// write_out_all() writes what each holds with plain write calls. The supervisor calls it from
// its fatal-signal handler in a child (a crashing script), from its stop request (a hanging
// one) and, on Windows, from its unhandled-exception filter and watchdog; so the trace of a run
// reaches its file up to the last command the script sent before it crashed.
//
// Use it as the std::streambuf of a std::ostream. One thread writes to a buffer; the buffer
// does not own the descriptor (the caller opens and closes it).
#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

namespace vrix_host::supervisor {

class crash_safe_buffer final : public std::streambuf {
public:
    static constexpr std::size_t default_capacity = 64 * 1024;
    // At most this many buffers are registered at a time; further ones work, but are not
    // written out when the process dies.
    static constexpr std::size_t max_registered = 8;

    explicit crash_safe_buffer(int fd, std::size_t capacity = default_capacity);
    // Writes out what is pending and unregisters.
    ~crash_safe_buffer() override;
    crash_safe_buffer(const crash_safe_buffer&) = delete;
    crash_safe_buffer& operator=(const crash_safe_buffer&) = delete;

    int fd() const { return fd_; }
    // False once a write to the descriptor failed (a closed pipe, a full disk).
    bool good() const { return !failed_; }

    // Writes what every registered buffer holds and empties them. Only plain write calls:
    // safe in a signal handler, when the thread that writes to the buffers is stopped in it.
    static void write_out_all() noexcept;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override;

private:
    bool write_pending() noexcept;
    bool write_fully(const char* data, std::size_t count) noexcept;

    int fd_;
    std::unique_ptr<char[]> storage_;
    std::size_t capacity_;
    bool failed_ = false;
};

}  // namespace vrix_host::supervisor
