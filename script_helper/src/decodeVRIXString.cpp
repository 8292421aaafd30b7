// decodeVRIXString: the quoted reply tokenizer. One walk over its own copy of the text turns
// every delimiter into a terminator and points a token at each field that starts behind one.
// The walk does not test the characters of a field one by one: outside quotes it scans for the
// next space or quote eight characters at a time, inside quotes for the closing quote alone.
#include "decodeVRIXString.h"

#include <cstdint>
#include <cstring>

#include "dottedCommandRecord.h"

namespace {

// The position of the first space or `quote` at or after `from` in the `length` characters at
// `text`; `length` when there is none. A word of eight characters holds one of the two exactly
// when the word XORed with that character repeated has a zero byte, which the usual borrow test
// tells for all eight at once; only the word that holds it is then walked.
std::size_t nextDelimiter(const char* text, std::size_t from, std::size_t length, char quote) {
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t highs = 0x8080808080808080u;
    const uint64_t spaces = ones * static_cast<unsigned char>(' ');
    const uint64_t quotes = ones * static_cast<unsigned char>(quote);
    std::size_t at = from;
    while (length - at >= 8) {
        uint64_t word;
        std::memcpy(&word, text + at, sizeof word);
        const uint64_t space = word ^ spaces;
        const uint64_t quoted = word ^ quotes;
        if ((((space - ones) & ~space) | ((quoted - ones) & ~quoted)) & highs) break;
        at += 8;
    }
    while (at < length && text[at] != ' ' && text[at] != quote) ++at;
    return at;
}

}  // namespace

decodeVRIXString::decodeVRIXString(const char* text, char quoteCharacter) : quote(quoteCharacter) {
    parse(text);
}

decodeVRIXString::~decodeVRIXString() { delete[] buffer; }

void decodeVRIXString::parse(const char* text) {
    count = 0;
    for (const char*& token : tokens) token = vrix_shared_empty_text;
    buffer = nullptr;
    if (text == nullptr || text[0] == '\0') return;

    // The one allocation of a decoding: every token points into this copy.
    const std::size_t length = std::strlen(text);
    buffer = new char[length + 1];
    std::memcpy(buffer, text, length + 1);

    // Token 0 starts at the first character, whatever it is: a text that begins with a space
    // or a quote has an empty first token. Every other token starts right behind a delimiter,
    // which has become a terminator by then. No slot beyond the 32 is ever written: when a
    // 33rd token would start, the walk ends and the rest of the text belongs to no token.
    tokens[0] = buffer;
    count = 1;
    const auto startsToken = [this](std::size_t at) {
        if (count == maxTokens) return false;
        tokens[count++] = buffer + at;
        return true;
    };

    std::size_t at = 0;
    bool insideQuotes = false;
    while (at < length) {
        if (!insideQuotes) {
            // Only spaces and quotes are special; tabs and every other character are ordinary.
            const char c = buffer[at];
            if (c == quote || c == ' ') {
                buffer[at++] = '\0';
                insideQuotes = c == quote;
                continue;
            }
            if (at > 0 && !startsToken(at)) return;
            at = nextDelimiter(buffer, at + 1, length, quote);
            continue;
        }
        // Right behind an opening quote a token starts, spaces and all; a closing quote at
        // once makes it an empty token of its own. A field without a closing quote runs to the
        // end of the text.
        if (!startsToken(at)) return;
        const void* closing = buffer[at] == quote
                                  ? buffer + at
                                  : std::memchr(buffer + at + 1, quote, length - at - 1);
        if (closing == nullptr) return;
        at = static_cast<std::size_t>(static_cast<const char*>(closing) - buffer);
        buffer[at++] = '\0';
        insideQuotes = false;
    }
}
