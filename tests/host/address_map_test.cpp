// The ledger's map from buffer addresses to record slots: whatever the order of additions and
// removals, it finds exactly what a plain map would, also once removals have shifted entries
// back over the slots they left.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "model/address_map.h"

namespace vrix_host {
namespace {

TEST(address_map, finds_what_was_put_and_nothing_else) {
    std::vector<char> buffers(64);
    address_map map;
    EXPECT_EQ(map.find(&buffers[0]), address_map::none);
    EXPECT_EQ(map.find(nullptr), address_map::none);
    map.put(&buffers[0], 7);
    map.put(&buffers[1], 8);
    map.put(&buffers[0], 9);  // a second put sets the value anew
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.exchange(&buffers[1], 5), 8u);  // the value it had
    EXPECT_EQ(map.exchange(&buffers[1], 8), 5u);
    EXPECT_EQ(map.exchange(&buffers[3], 4), address_map::none);
    EXPECT_TRUE(map.erase(&buffers[3]));
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.find(&buffers[0]), 9u);
    EXPECT_EQ(map.find(&buffers[1]), 8u);
    EXPECT_EQ(map.find(&buffers[2]), address_map::none);
    EXPECT_FALSE(map.erase(&buffers[2]));
    EXPECT_TRUE(map.erase(&buffers[0]));
    EXPECT_FALSE(map.erase(&buffers[0]));
    EXPECT_EQ(map.find(&buffers[0]), address_map::none);
    EXPECT_EQ(map.find(&buffers[1]), 8u);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.find(&buffers[1]), address_map::none);
}

// Addresses as an allocator hands them out (16 bytes apart, runs of neighbours) and random
// ones, added and removed in random order through several growths of the table: every find
// agrees with std::unordered_map after every step.
TEST(address_map, agrees_with_a_plain_map_through_random_additions_and_removals) {
    std::vector<unsigned char> arena(16 * 4096);
    std::mt19937 random(12345);
    for (const int stride : {16, 1, 4096}) {
        address_map map;
        std::unordered_map<const void*, uint32_t> expected;
        const std::size_t count = arena.size() / static_cast<std::size_t>(stride);
        auto address = [&](std::size_t i) -> const void* { return &arena[i * static_cast<std::size_t>(stride)]; };
        for (int step = 0; step < 60000; ++step) {
            // Mostly within a small window, so that the same addresses come and go.
            const std::size_t window = step < 30000 ? count : std::min<std::size_t>(count, 300);
            const void* key = address(random() % window);
            switch (random() % 3) {
            case 0:
            case 1: {
                const auto value = static_cast<uint32_t>(random() % 100000);
                map.put(key, value);
                expected[key] = value;
                break;
            }
            case 2:
                EXPECT_EQ(map.erase(key), expected.erase(key) == 1) << "step " << step;
                break;
            }
            ASSERT_EQ(map.size(), expected.size()) << "step " << step;
            if (step % 97 == 0) {
                for (const auto& [present, value] : expected) {
                    ASSERT_EQ(map.find(present), value) << "stride " << stride << ", step " << step;
                }
                for (int probe = 0; probe < 200; ++probe) {
                    const void* other = address(random() % window);
                    const auto found = expected.find(other);
                    ASSERT_EQ(map.find(other), found == expected.end() ? address_map::none : found->second)
                        << "stride " << stride << ", step " << step;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vrix_host
