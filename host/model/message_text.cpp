#include "model/message_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vrix_host {

namespace {

// Whether any of the eight bytes of `word` needs escaping: below 32, above 126, or '\\'.
bool needs_escaping(uint64_t word) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    const uint64_t below_space = (word - ones * 32) & ~word & highs;
    const uint64_t above_tilde = ((word + ones * 1) | word) & highs;  // 127 and up
    const uint64_t backslashes = word ^ (ones * '\\');
    const uint64_t backslash = (backslashes - ones) & ~backslashes & highs;
    return (below_space | above_tilde | backslash) != 0;
}

// How many bytes from the start of `text` need no escaping, found eight at a time.
std::size_t plain_prefix(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        if (needs_escaping(word)) return i;
    }
    // The last few bytes as the word that ends the text, overlapping the one before.
    if (i < text.size() && text.size() >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + text.size() - 8, 8);
        if (!needs_escaping(word)) return text.size();
    }
    return i;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text, std::size_t limit) {
    const bool cut = text.size() > limit;
    if (cut) text = text.substr(0, limit);
    // Nearly every text is plain: whole words of it go in unexamined byte by byte.
    std::size_t plain_from = 0;
    for (std::size_t i = plain_prefix(text); i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 32 && byte <= 126 && byte != '\\') continue;
        out.append(text.data() + plain_from, i - plain_from);
        plain_from = i + 1;
        if (byte == '\\') {
            out += "\\\\";
        } else {
            static const char digits[] = "0123456789ABCDEF";
            const char hex[4] = {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
            out.append(hex, 4);
        }
    }
    out.append(text.data() + plain_from, text.size() - plain_from);
    if (cut) out += "...";
}

std::string escaped(std::string_view text, std::size_t limit) {
    std::string out;
    append_escaped(out, text, limit);
    return out;
}

std::string in_quotes(std::string_view text, std::size_t limit) {
    return "'" + escaped(text, limit) + "'";
}

std::string address_text(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
    return text;
}

}  // namespace vrix_host
