// decodeVRIXString: the quoted reply tokenizer. One walk over its own copy of the text turns
// every delimiter into a terminator and points a token at each field that starts behind one.
#include "decodeVRIXString.h"

#include <cstring>

#include "dottedCommandRecord.h"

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
    // or a quote has an empty first token.
    tokens[0] = buffer;
    count = 1;
    bool insideQuotes = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = buffer[i];
        const bool afterTerminator = i > 0 && buffer[i - 1] == '\0';
        bool starts = false;
        if (!insideQuotes && c == quote) {
            buffer[i] = '\0';
            insideQuotes = true;
        } else if (!insideQuotes && c == ' ') {
            buffer[i] = '\0';
        } else if (insideQuotes && c == quote) {
            buffer[i] = '\0';
            insideQuotes = false;
            // Two adjacent quotes: an empty quoted field, which is a token of its own.
            starts = afterTerminator;
        } else {
            // Only spaces and quotes are special; tabs and every other character are ordinary.
            starts = afterTerminator;
        }
        if (!starts) continue;
        // No slot beyond the 32 is ever written: the rest of the text belongs to no token.
        if (count == maxTokens) break;
        tokens[count] = buffer + i;
        ++count;
    }
}
