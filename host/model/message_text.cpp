#include "model/message_text.h"

#include <cstdint>
#include <cstdio>

namespace vrix_host {

std::string escaped(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t shown = 0;
    for (char c : text) {
        if (shown == limit) {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
        ++shown;
    }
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
