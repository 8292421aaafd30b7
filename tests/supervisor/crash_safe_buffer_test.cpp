// The crash-safe output buffer on its own: what it writes, in order, when it is full, flushed,
// written out from outside, and when its descriptor fails.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>

#include <unistd.h>

#include "supervisor/crash_safe_buffer.h"
#include "temp_file.h"

namespace vrix_host::supervisor {
namespace {

TEST(crash_safe_buffer, writes_everything_in_order_through_small_and_large_pieces) {
    testing::temp_file file;
    std::string expected;
    {
        // With room for 16 characters the pieces meet the edges: 1 + 15 fills it exactly, 40 is
        // larger than the whole buffer, and 16 is just its size.
        crash_safe_buffer buffer(file.fd(), 16);
        std::ostream out(&buffer);
        for (const std::string& piece : {std::string("a"), std::string(15, 'b'), std::string(40, 'c'),
                                         std::string("d"), std::string(16, 'e')}) {
            out << piece;
            expected += piece;
        }
        // A single character takes another way through the stream buffer than a string does.
        out.put('f');
        expected += 'f';
        EXPECT_EQ(file.content(), expected.substr(0, file.content().size())) << "written so far is a prefix";
    }
    // The buffer is gone by now, so its destructor must have written what was left.
    EXPECT_EQ(file.content(), expected);
}

TEST(crash_safe_buffer, nothing_is_written_before_a_flush_or_the_write_out) {
    testing::temp_file file;
    crash_safe_buffer buffer(file.fd());
    std::ostream out(&buffer);
    out << "first\n";
    EXPECT_EQ(file.content(), "");
    out.flush();
    EXPECT_EQ(file.content(), "first\n");
    out << "second\n";
    // Static and given no buffer, so it has to find the live ones itself.
    crash_safe_buffer::write_out_all();
    EXPECT_EQ(file.content(), "first\nsecond\n");
    crash_safe_buffer::write_out_all();
    EXPECT_EQ(file.content(), "first\nsecond\n") << "nothing twice";
}

TEST(crash_safe_buffer, a_failed_write_shows_on_the_stream) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    close(pipe_ends[0]);
    // With no reader left, a write raises SIGPIPE, which would end the test program. Ignored, it
    // makes the write fail instead. The buffer's block closes before the old handler returns, so
    // its destructor runs under the same protection.
    void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
    {
        crash_safe_buffer buffer(pipe_ends[1]);
        std::ostream out(&buffer);
        out << "lost" << std::flush;
        EXPECT_FALSE(buffer.good());
        EXPECT_TRUE(out.bad());
    }
    std::signal(SIGPIPE, previous);
    close(pipe_ends[1]);
}

}  // namespace
}  // namespace vrix_host::supervisor
