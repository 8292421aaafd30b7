// Fuzz target: the string library's operations, driven by the input as a program over four
// values and a plain std::string model of each: assignment and copies (a value to itself
// included), appending and concatenation, the integer texts, reading a number back, splitting
// (into the value itself too), comparisons, placeholders and lists. After every operation each
// value must hold its model's text.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "vrix_string.h"

namespace {

using vrix_fuzz::check;

constexpr int slots = 4;

// The integer text as the library documents it.
std::string integer_text(int32_t value, char fill, int32_t width, int32_t base) {
    const uint32_t radix = base >= 2 && base <= 36 ? static_cast<uint32_t>(base) : 10;
    uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    std::string digits;
    do {
        const auto digit = static_cast<char>(magnitude % radix);
        digits.insert(digits.begin(), digit < 10 ? static_cast<char>('0' + digit) : static_cast<char>('a' + digit - 10));
        magnitude /= radix;
    } while (magnitude != 0);
    const std::string number = (value < 0 ? "-" : "") + digits;
    const std::size_t field = static_cast<std::size_t>(width < 0 ? -static_cast<int64_t>(width) : width);
    if (field <= number.size()) return number;
    const char pad = fill == '\0' ? ' ' : fill;
    const std::string padding(field - number.size(), pad);
    if (width < 0) return number + padding;
    if (pad == '0' && value < 0) return "-" + padding + digits;
    return padding + number;
}

// The number read back as the library documents it: a sign, decimal digits, clamped.
int32_t read_number(const std::string& text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = std::min(limit, magnitude * 10 + (text[at] - '0'));
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

bool has_placeholder(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') return true;
    }
    return false;
}

std::vector<std::string> split_model(const std::string& text, char delimiter) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(delimiter, from);
        items.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return items;
        from = at + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vrix_fuzz::byte_reader in(data, size);
    vrix_string values[slots];
    std::string model[slots];
    // Texts are C texts: they end at a NUL.
    auto text = [&] { return std::string(in.text(80).c_str()); };

    for (int steps = 0; !in.done() && steps < 64; ++steps) {
        const int op = in.next() % 13;
        const int a = in.next() % slots;
        const int b = in.next() % slots;
        // Appending doubles a text at most; beyond some kilobytes it tells nothing new.
        constexpr std::size_t longest = 1 << 14;
        if (model[a].size() + model[b].size() > longest && (op == 2 || op == 5 || op == 12)) continue;
        switch (op) {
        case 0: {
            const std::string t = text();
            values[a] = t.c_str();
            model[a] = t;
            break;
        }
        case 1:
            values[a] = values[b];
            model[a] = model[b];
            break;
        case 2:
            values[a] += values[b];
            model[a] += model[b];
            break;
        case 3: {
            const std::string t = text();
            if (model[b].size() > longest) break;
            values[a] = values[b] + t.c_str();
            model[a] = model[b] + t;
            break;
        }
        case 4: {
            const std::string t = text();
            if (model[b].size() > longest) break;
            values[a] = t.c_str() + values[b];
            model[a] = t + model[b];
            break;
        }
        case 5:
            values[a] = values[a] + values[b];
            model[a] = model[a] + model[b];
            break;
        case 6: {
            // The bytes one by one, most significant first: the operands of one expression are
            // evaluated in an order each compiler chooses.
            uint32_t bits = 0;
            for (int i = 0; i < 4; ++i) bits = bits << 8 | in.next();
            const auto value = static_cast<int32_t>(bits);
            const char fill = static_cast<char>(in.next() % 4 == 0 ? 0 : in.next());
            const int32_t width = static_cast<int8_t>(in.next()) * 2;
            const int32_t base = in.next() % 40;
            values[a] = vrix_string(value, fill, width, base);
            model[a] = integer_text(value, fill, width, base);
            check(values[a] == integer_text(value, fill, width, base).c_str(), "the integer text");
            check(vrix_string(value, 0, 0, 10) == value, "the decimal text compares equal to its number");
            break;
        }
        case 7:
            check(values[a].toInt() == read_number(model[a]), "toInt reads the number as documented");
            break;
        case 8: {
            // Split into other values, into the value itself, and into one value twice.
            const char delimiter = static_cast<char>(in.next());
            vrix_string& left = values[b];
            vrix_string& right = values[in.next() % slots];
            const int left_slot = b;
            const int right_slot = static_cast<int>(&right - values);
            const std::string whole = model[a];
            const std::size_t at = delimiter == '\0' ? std::string::npos : whole.find(delimiter);
            const int32_t position = values[a].split(delimiter, left, right);
            check(position == (at == std::string::npos ? -1 : static_cast<int32_t>(at)), "split finds the first delimiter");
            model[left_slot] = whole.substr(0, at);
            model[right_slot] = at == std::string::npos ? "" : whole.substr(at + 1);
            break;
        }
        case 9: {
            const std::string t = text();
            check((values[a] == t.c_str()) == (model[a] == t), "comparison with a text");
            check((values[a] != t.c_str()) == (model[a] != t), "inequality with a text");
            break;
        }
        case 10: {
            // Placeholders: a text without any is copied as it is; the result is kept as found.
            // Each occurrence of a placeholder takes the whole argument: bounded like appending.
            if (model[a].size() * (model[b].size() + 1) > longest * 64) break;
            const vrix_string filled = in.next() % 2 ? values[a].arg(values[b])
                                                     : values[a].arg(static_cast<int8_t>(in.next()), '0', 3, 10);
            if (!has_placeholder(model[a])) check(filled == model[a].c_str(), "arg without a placeholder copies");
            check(filled.length() == std::string(static_cast<const char*>(filled)).size(), "arg result length");
            model[b] = static_cast<const char*>(filled);
            values[b] = filled;
            break;
        }
        case 11: {
            const char delimiter = static_cast<char>(in.next() % 3 == 0 ? ',' : in.next());
            if (delimiter == '\0') break;
            vrix_stringlist list(values[a], delimiter);
            const vrix_stringlist copy = list;
            vrix_stringlist assigned;
            assigned = copy;
            const std::vector<std::string> items = split_model(model[a], delimiter);
            check(list.count() == items.size() && assigned.count() == items.size(), "a list has an item per piece");
            std::size_t i = 0;
            for (vrix_string& item : list) check(i < items.size() && item == items[i++].c_str(), "list items in order");
            check(assigned.toString(delimiter) == model[a].c_str(), "a list joins back to its text");
            break;
        }
        case 12:
            values[a] = values[a];
            values[a] += values[a];
            model[a] += model[a];
            break;
        }
        for (int s = 0; s < slots; ++s) {
            check(values[s].length() == model[s].size(), "every value has its model's length");
            check(values[s] == model[s].c_str(), "every value has its model's text");
        }
    }
    return 0;
}
