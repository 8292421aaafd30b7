// getDevice: looks a device up by instance name with "SD" and reads the first two fields of
// the reply as numbers.
#include "decodeVRIXString.h"
#include "reply_guard.h"
#include "vrix_script_helper.h"

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The number at the start of a token: white space skipped, an optional sign, the decimal
// digits that follow; reading stops at the first other character. No digits give 0. Digits
// beyond the 32-bit range give INT32_MIN or INT32_MAX.
int32_t leadingNumber(const char* text) {
    while (isWhiteSpace(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > limit) magnitude = limit;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

bool vrix_script_helper::getDevice(vrix_string name, int32_t* first, int32_t* second) {
    // Both outputs read 0 on every path that does not set them later.
    if (first != nullptr) *first = 0;
    if (second != nullptr) *second = 0;
    if (host == nullptr) return false;

    void* reply = send(pieces.deviceFormat.arg(name));
    if (reply == nullptr) return false;  // nothing to hand back
    reply_guard handBack([this, reply] { release(reply); });

    // The tokens point into the decoder's own copy, so the reply can go back to the host
    // before the decoder ends.
    const decodeVRIXString fields(static_cast<const char*>(reply), '\'');
    if (first != nullptr) *first = leadingNumber(fields.tokens[0]);
    if (second != nullptr) *second = leadingNumber(fields.tokens[1]);
    handBack.handBack();
    return true;
}
