// Fuzz target: the quoted reply tokenizer that scripts run on the host's replies. The first
// byte is the quote character, the rest the reply. Every token is a piece of the reply, at its
// own place in the decoder's copy, in order; tokens hold no quote character; unused slots
// point at the shared empty text, and none is null.
#include <cstring>
#include <string>

#include "decodeVRIXString.h"
#include "dottedCommandRecord.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vrix_fuzz::check;
    if (size == 0) return 0;
    const char quote = static_cast<char>(data[0]);
    const std::string text = vrix_fuzz::c_text_of(data + 1, size - 1);
    const decodeVRIXString decoded(text.c_str(), quote);

    check(decoded.quote == quote, "the quote character is kept");
    check(decoded.count >= 0 && decoded.count <= decodeVRIXString::maxTokens, "count in 0 to 32");
    for (const char* token : decoded.tokens) check(token != nullptr, "no token slot is null");
    if (text.empty()) {
        check(decoded.count == 0 && decoded.buffer == nullptr, "the empty reply has no tokens");
        return 0;
    }
    check(decoded.count >= 1 && decoded.buffer != nullptr, "a reply has a first token");
    const char* previous_end = decoded.buffer;
    for (int32_t i = 0; i < decodeVRIXString::maxTokens; ++i) {
        const char* token = decoded.tokens[i];
        if (i >= decoded.count) {
            check(token == vrix_shared_empty_text, "unused token slots point at the shared empty text");
            continue;
        }
        check(token >= decoded.buffer && token <= decoded.buffer + text.size(), "a token points into the copy");
        check(token >= previous_end, "tokens are in order and do not overlap");
        const std::size_t offset = static_cast<std::size_t>(token - decoded.buffer);
        const std::size_t length = std::strlen(token);
        check(offset + length <= text.size(), "a token ends within the copy");
        check(text.compare(offset, length, token) == 0, "a token is the piece of the reply at its place");
        if (quote != '\0') check(std::memchr(token, quote, length) == nullptr, "a token holds no quote character");
        previous_end = token + length;
    }
    return 0;
}
