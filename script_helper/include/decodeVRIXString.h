// The quoted reply tokenizer: splits a host reply into at most 32 space-separated fields, in
// which a field enclosed in `quote` characters may hold spaces. It cuts its own copy of the
// text in place, so every token points into that copy and decoding allocates exactly once.
#pragma once

#include <cstdint>

class decodeVRIXString {
public:
    static constexpr int32_t maxTokens = 32;

    // Token i for i below `count`; every other slot points at vrix_shared_empty_text. No slot
    // is ever null. Tokens stay valid until the object is destroyed.
    const char* tokens[maxTokens];
    int32_t count;  // tokens found: 0 for a null or empty text, else 1 to 32
    char* buffer;   // the copy of the text being cut, owned; null for a null or empty text
    char quote;

    // Stores `quote`, then parses `text` (may be null). The object does not keep `text`.
    decodeVRIXString(const char* text, char quote);
    // Frees `buffer`.
    virtual ~decodeVRIXString();
    decodeVRIXString(const decodeVRIXString&) = delete;
    decodeVRIXString& operator=(const decodeVRIXString&) = delete;

    // The tokenizing step; called once, by the constructor. It does not free an earlier buffer.
    void parse(const char* text);
};
