// Finding a control by its id: the word-wise compare of ids, on every length around the word
// sizes it reads, with the one differing byte at the front, in the middle and at the end.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "model/panel_model.h"

namespace vrix_host {
namespace {

TEST(panel_ids, ids_are_the_same_exactly_when_every_byte_is) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (std::size_t length = 0; length <= 34; ++length) {
        const std::string id = letters.substr(0, length);
        EXPECT_TRUE(panel_ids::same(id, std::string(id))) << id;
        EXPECT_FALSE(panel_ids::same(id, id + "x")) << id;
        if (length > 0) {
            EXPECT_FALSE(panel_ids::same(id, id.substr(0, length - 1))) << id;
        }
        for (std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
            if (length == 0) break;
            std::string other = id;
            other[at] = '#';
            EXPECT_FALSE(panel_ids::same(id, other)) << id << " against " << other;
        }
    }
}

// A panel without an index goes along its controls; each id is found, one byte off is not.
TEST(panel_ids, a_panel_finds_each_control_by_its_id) {
    std::deque<control_definition> definitions;
    panel_state panel;
    for (std::size_t length = 1; length <= 20; ++length) {
        control_definition& d = definitions.emplace_back();
        d.id = std::string(length, 'c');
        d.id.back() = static_cast<char>('a' + length);
        control_state state;
        state.definition = &d;
        panel.controls.push_back(state);
    }
    for (const control_definition& d : definitions) {
        const control_state* found = panel.find(d.id);
        ASSERT_NE(found, nullptr) << d.id;
        EXPECT_EQ(found->definition, &d);
        std::string off = d.id;
        off.front() = 'x';
        EXPECT_EQ(panel.find(off), nullptr) << off;
    }
    EXPECT_EQ(panel.find(""), nullptr);
}

}  // namespace
}  // namespace vrix_host
