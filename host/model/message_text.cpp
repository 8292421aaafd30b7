#include "model/message_text.h"

#include <cstdint>
#include <cstdio>

namespace vrix_host {

void append_escaped(std::string& out, std::string_view text, std::size_t limit) {
    const bool cut = text.size() > limit;
    if (cut) text = text.substr(0, limit);
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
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
