// Allocations the helper makes, seen by replacing the global allocation functions in this test
// binary: the size of an answer buffer and its release, the tokenizer's single allocation, and
// nothing left behind when a notification fails part way.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "decodeVRIXString.h"
#include "recording_host.h"
#include "test_panel.h"

namespace {

// A fixed table, so that counting never allocates itself.
struct block_entry {
    void* block;
    std::size_t size;
    bool array;
};
// Blocks made while the table is full are not recorded and not counted in liveCount; deallocate()
// still frees them.
constexpr std::size_t tableSize = 4096;
block_entry liveBlocks[tableSize];
// The first liveCount entries of liveBlocks are the recorded blocks not yet freed, in no fixed
// order.
std::size_t liveCount = 0;
long allocationCount = 0;
long arrayAllocationCount = 0;
long failAt = 0;  // the allocation number that fails; 0: none fails

void* allocate(std::size_t size, bool array) {
    ++allocationCount;
    if (array) ++arrayAllocationCount;
    // The count is raised first, so failAt = allocationCount + n fails the nth request from now:
    // with a count of 100 and n = 3, number 103. The match is exact, so later requests succeed
    // again, and the failed one leaves no entry in the table.
    if (failAt != 0 && allocationCount == failAt) throw std::bad_alloc();
    // malloc(0) may return null, which would look like a failure, so a request for 0 bytes takes
    // 1; the table keeps the size asked for, 0.
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    if (liveCount < tableSize) liveBlocks[liveCount++] = {block, size, array};
    return block;
}

void deallocate(void* block) {
    if (block == nullptr) return;
    for (std::size_t i = 0; i < liveCount; ++i) {
        if (liveBlocks[i].block == block) {
            // The last entry moves into the gap, so the live entries stay together without
            // shifting the rest.
            liveBlocks[i] = liveBlocks[--liveCount];
            break;
        }
    }
    std::free(block);
}

// Compares addresses without reading the block. The result points at a table slot, which a later
// deallocate() may refill with another entry, so read it before freeing anything.
const block_entry* findLive(const void* block) {
    for (std::size_t i = 0; i < liveCount; ++i) {
        if (liveBlocks[i].block == block) return &liveBlocks[i];
    }
    return nullptr;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size, false); }
void* operator new[](std::size_t size) { return allocate(size, true); }
// The throw from allocate() becomes null here, so failAt reaches nothrow requests too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size, false);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size, true);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { deallocate(block); }
void operator delete[](void* block) noexcept { deallocate(block); }
void operator delete(void* block, std::size_t) noexcept { deallocate(block); }
void operator delete[](void* block, std::size_t) noexcept { deallocate(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { deallocate(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { deallocate(block); }

namespace vrix_test {
namespace {

TEST(AnswerBuffer, IsExactlyLengthPlusOneBytesAndFreedOnRelease) {
    test_panel panel(nullptr, "");
    const std::string answers[] = {"abc", "x", std::string(63, 'a'), std::string(64, 'b'),
                                   std::string(1000, 'c')};
    for (const std::string& answer : answers) {
        SCOPED_TRACE(answer.size());
        panel.answer = answer;
        char query[] = "status=1";
        void* buffer = panel.callback(query, CB_HOST_QUERY);
        ASSERT_NE(buffer, nullptr);
        const block_entry* block = findLive(buffer);
        ASSERT_NE(block, nullptr) << "the answer buffer is not a block of its own";
        EXPECT_TRUE(block->array) << "made with new[]";
        EXPECT_EQ(block->size, answer.size() + 1);
        EXPECT_EQ(std::string(static_cast<const char*>(buffer)), answer);

        // Taken while the buffer is held, so the release must lower the count by exactly one.
        const std::size_t liveBefore = liveCount;
        EXPECT_EQ(panel.callback(buffer, CB_RELEASE), nullptr);
        EXPECT_EQ(findLive(buffer), nullptr) << "CB_RELEASE did not free the answer buffer";
        EXPECT_EQ(liveCount, liveBefore - 1);
    }
}

TEST(AnswerBuffer, AnEmptyAnswerAllocatesNoBuffer) {
    test_panel panel(nullptr, "");
    panel.answer = "";
    panel.calls.reserve(8);  // the panel's own record of calls is not the query's
    char query[] = "status=1";
    const std::size_t liveBefore = liveCount;
    const long arraysBefore = arrayAllocationCount;
    EXPECT_EQ(panel.callback(query, CB_HOST_QUERY), nullptr);
    // Clearing frees the recorded call texts but keeps the reserved storage, so only blocks the
    // query left would change the count.
    panel.calls.clear();
    EXPECT_EQ(liveCount, liveBefore) << "the query left a block behind";
    EXPECT_EQ(arrayAllocationCount - arraysBefore, 1) << "only the query's copy";
}

TEST(DecodeVRIXStringAllocation, DecodingMakesExactlyOneAllocation) {
    const std::string texts[] = {"12 0", "'J8 SDI Router' 4 5 6", std::string(5000, 'x'),
                                 std::string(200, ' ')};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        // allocationCount never goes down, so a temporary block that was made and freed again
        // would show here, while liveCount would miss it.
        const long before = allocationCount;
        const std::size_t liveBefore = liveCount;
        {
            const decodeVRIXString decoded(text.c_str(), '\'');
            EXPECT_EQ(allocationCount - before, 1);
            const block_entry* block = findLive(decoded.buffer);
            ASSERT_NE(block, nullptr);
            // The copy holds the text and its terminator: "12 0" needs 5 bytes, and 5000
            // characters need 5001.
            EXPECT_EQ(block->size, text.size() + 1);
        }
        EXPECT_EQ(liveCount, liveBefore) << "the copy was not freed";
    }
    const long before = allocationCount;
    { const decodeVRIXString decoded("", '\''); }
    { const decodeVRIXString decoded(nullptr, '\''); }
    EXPECT_EQ(allocationCount, before);
}

TEST(FailingAllocation, NothingLeaksAndNothingEscapesAtAnyFailingAllocation) {
    // Each notification is run once to count its allocations, then once per allocation with
    // that allocation failing: the dispatcher ends with null, and every block it made is gone.
    const std::string longAnswer(300, 'a');
    const std::string longQuery = "status." + std::string(200, 'p') + "=" + std::string(100, 'v');
    struct step {
        const char* what;
        std::string answer;
        bool query;  // a host query; else a control event
    };
    const step steps[] = {
        {"host query with a long answer", longAnswer, true},
        {"host query with a short answer", "abc", true},
        {"control event", "", false},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        test_panel panel(nullptr, "");
        panel.answer = s.answer;
        // With room reserved, recording a call does not grow the vector, and clear() keeps that
        // room, so the counted run and the failing runs meet the same allocations in the same
        // order.
        panel.calls.reserve(8);
        std::vector<char> query(longQuery.begin(), longQuery.end());
        query.push_back('\0');
        const dottedCommandRecord command("index=3");
        controlEventRecord event{};
        event.panel = "1";
        event.control = "Sources";
        event.command = &command;
        auto notify = [&]() -> void* {
            return s.query ? panel.callback(query.data(), CB_HOST_QUERY)
                           : panel.callback(&event, CB_CONTROL_EVENT);
        };

        const long start = allocationCount;
        void* answer = notify();
        // Read before the hand-back and the clean-up, so that it counts the notification alone.
        const long made = allocationCount - start;
        if (answer != nullptr) panel.callback(answer, CB_RELEASE);
        panel.calls.clear();
        // With no allocation the loop below would check nothing and pass.
        ASSERT_GT(made, 0);

        for (long n = 1; n <= made; ++n) {
            // The trace text allocates too, so it is built before liveBefore is taken and before
            // failAt is set.
            SCOPED_TRACE("failing allocation " + std::to_string(n) + " of " + std::to_string(made));
            const std::size_t liveBefore = liveCount;
            failAt = allocationCount + n;
            // A non-null start value gives the null check below its meaning: if notify() threw,
            // the value would still be 1.
            void* result = reinterpret_cast<void*>(1);
            EXPECT_NO_THROW(result = notify());
            // Disarmed before the checks, so an allocation by the test framework cannot be the one
            // that fails.
            failAt = 0;
            EXPECT_EQ(result, nullptr);
            // A call may have been recorded before the failure; its text must go before blocks are
            // compared.
            panel.calls.clear();
            EXPECT_EQ(liveCount, liveBefore) << "a block was left behind";
        }
    }
}

}  // namespace
}  // namespace vrix_test
