// How outside texts appear in messages: every byte that is not printable ASCII, and the
// backslash, escaped wherever it stands in the text (the scan takes whole words of eight
// bytes at a time), and long texts cut at the limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/message_text.h"

namespace vrix_host {
namespace {

// The rule, one byte at a time.
std::string escaped_by_hand(const std::string& text, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 32 || byte > 126) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += static_cast<char>(byte);
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

TEST(message_text, every_kind_of_byte_is_escaped_at_every_place_in_a_word) {
    // Bytes on both sides of each boundary of the plain range, the backslash and its
    // neighbours, and the highest.
    const unsigned char specials[] = {0, 1, 31, 32, 33, 91, 92, 93, 126, 127, 128, 200, 255};
    for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 17u, 23u, 24u}) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const unsigned char special : specials) {
                std::string text(length, 'a');
                text[at] = static_cast<char>(special);
                EXPECT_EQ(escaped(text), escaped_by_hand(text, 160))
                    << "byte " << static_cast<int>(special) << " at " << at << " of " << length;
            }
        }
    }
}

TEST(message_text, texts_are_cut_at_the_limit_and_quoted) {
    const std::string plain(40, 'x');
    EXPECT_EQ(escaped(plain, 40), plain);
    EXPECT_EQ(escaped(plain, 39), std::string(39, 'x') + "...");
    EXPECT_EQ(escaped(plain + "\x01", 40), plain + "...");
    EXPECT_EQ(escaped(std::string(20, 'y') + "\\" + std::string(20, 'y'), 30), escaped_by_hand(std::string(20, 'y') + "\\" + std::string(20, 'y'), 30));
    EXPECT_EQ(in_quotes("TP 'text=\x7f'"), "'TP 'text=\\x7F''");
    std::string appended = "> ";
    append_escaped(appended, "a\\b\tc");
    EXPECT_EQ(appended, "> a\\\\b\\x09c");
}

}  // namespace
}  // namespace vrix_host
