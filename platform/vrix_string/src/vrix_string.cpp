// The text value: a character buffer that lives inside the value for short texts and on the
// heap for long ones, and the record of open placeholders that lets `arg` fill a text without
// searching it again.

#include "vrix_string.h"

#include <cstring>
#include <new>

namespace {

// The length of a NUL-terminated text as this library counts it; null reads as empty. A text
// too long to count in 32 bits cannot be held, which is reported like any failed allocation.
uint32_t textLength(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const size_t length = std::strlen(text);
    if (length >= UINT32_MAX) {
        throw std::bad_alloc();
    }
    return static_cast<uint32_t>(length);
}

// `a + b` for text lengths, failing like an allocation when the sum leaves the 32-bit range.
uint32_t addLengths(uint64_t a, uint64_t b) {
    const uint64_t sum = a + b;
    if (sum >= UINT32_MAX) {
        throw std::bad_alloc();
    }
    return static_cast<uint32_t>(sum);
}

// Copies `length` characters to `to`, a place that the source does not overlap. The short
// copies that most texts are made of (the pieces between fields, numbers, names of controls)
// take a few fixed-size moves in place of a library call: two overlapping words cover any
// length from a word to two words.
inline void copyChars(char* to, const char* from, uint32_t length) {
    if (length > 16) {
        std::memcpy(to, from, length);
    } else if (length >= 8) {
        uint64_t head;
        uint64_t tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + length - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + length - 8, &tail, 8);
    } else if (length >= 4) {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + length - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + length - 4, &tail, 4);
    } else if (length > 0) {
        // One to three characters: the first, the middle and the last, some of them the same.
        const char first = from[0];
        const char middle = from[length / 2];
        const char last = from[length - 1];
        to[0] = first;
        to[length / 2] = middle;
        to[length - 1] = last;
    }
}

// Adds a short piece (at most 16 characters) at `text` to the `textLength` characters at
// `data`, with a new NUL, when it fits within `capacity`; otherwise returns false and changes
// nothing. `text` may lie in the old text. Every append takes this path first, inside the
// caller and without a call of its own: most texts are built of short pieces that fit.
[[gnu::always_inline]] inline bool appendShort(char* data, uint32_t& textLength, uint32_t capacity,
                                               const char* text, uint32_t length) {
    const uint32_t old = textLength;
    if (length > 16 || length > capacity - old) {
        return false;
    }
    copyChars(data + old, text, length);
    const uint32_t total = old + length;
    textLength = total;
    data[total] = '\0';
    return true;
}

// The number of decimal digits of `magnitude`.
inline uint32_t decimalDigits(uint32_t magnitude) {
    uint32_t digits = 1;
    while (magnitude >= 10000) {
        magnitude /= 10000;
        digits += 4;
    }
    if (magnitude >= 100) {
        digits += magnitude >= 1000 ? 3 : 2;
    } else if (magnitude >= 10) {
        digits += 1;
    }
    return digits;
}

// The longest plain decimal text of a 32-bit value: "-2147483648".
constexpr uint32_t decimalTextSize = 11;

// Writes the plain decimal text of `value` (a '-' when negative, then the digits) at `out`,
// without a NUL, and returns its length: at most decimalTextSize characters.
inline uint32_t writeDecimal(char* out, int32_t value) {
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    const uint32_t sign = value < 0 ? 1 : 0;
    const uint32_t length = sign + decimalDigits(magnitude);
    // Two digits at a time, from the right, out of a table of the pairs "00" to "99".
    static const char pairs[] =
        "0001020304050607080910111213141516171819"
        "2021222324252627282930313233343536373839"
        "4041424344454647484950515253545556575859"
        "6061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char* at = out + length;
    while (magnitude >= 100) {
        const uint32_t pair = (magnitude % 100) * 2;
        magnitude /= 100;
        at -= 2;
        at[0] = pairs[pair];
        at[1] = pairs[pair + 1];
    }
    if (magnitude >= 10) {
        at[-2] = pairs[magnitude * 2];
        at[-1] = pairs[magnitude * 2 + 1];
    } else {
        at[-1] = static_cast<char>('0' + magnitude);
    }
    if (sign != 0) {
        *out = '-';
    }
    return length;
}

// The sign and digits of a 32-bit value in any base from 2 up: at most 33 characters, written
// backwards from the end of `chars`, so that they need neither reversing nor moving.
struct integer_text {
    char chars[40];
    uint32_t length;
    const char* begin() const { return chars + sizeof chars - length; }
};

// The sign and digits of `value` in `base`, without fill or width. Digits beyond 9 are the
// lower-case letters.
integer_text formatInteger(int32_t value, uint32_t base) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // The magnitude in 32 unsigned bits, which hold that of INT32_MIN too.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    integer_text out;
    char* const end = out.chars + sizeof out.chars;
    if (base == 10) {
        // Sign and digits as the plain decimal text has them, then moved to the end.
        char decimal[decimalTextSize];
        out.length = writeDecimal(decimal, value);
        std::memcpy(end - out.length, decimal, out.length);
        return out;
    }
    char* at = end;
    do {
        *--at = digits[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    if (value < 0) {
        *--at = '-';
    }
    out.length = static_cast<uint32_t>(end - at);
    return out;
}

// The text of an integer with fill, width and base, as the integer constructor makes it: its
// length first, so that the caller can find room, then its characters.
struct integer_field {
    integer_text number;
    uint64_t length;  // the whole field; at least the number's length
    char pad;
    int32_t width;
    int32_t value;

    integer_field(int32_t fieldValue, char fill, int32_t fieldWidth, int32_t base)
        : number(formatInteger(fieldValue,
                               (base >= 2 && base <= 36) ? static_cast<uint32_t>(base) : 10)),
          length(0), pad(fill == '\0' ? ' ' : fill), width(fieldWidth), value(fieldValue) {
        // The width's magnitude in 64 bits, so that INT32_MIN has one.
        const uint64_t field = width < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(width))
                                         : static_cast<uint64_t>(width);
        length = field > number.length ? field : number.length;
    }

    // Writes the `length` characters of the field at `out`, without a NUL.
    void write(char* out) const {
        const uint32_t total = static_cast<uint32_t>(length);
        const uint32_t padding = total - number.length;
        if (padding == 0) {
            std::memcpy(out, number.begin(), number.length);
        } else if (width < 0) {
            // Left-aligned: the number, then the padding.
            std::memcpy(out, number.begin(), number.length);
            std::memset(out + number.length, pad, padding);
        } else if (pad == '0' && value < 0) {
            // Zeros go between the sign and the digits, so that the text still reads as the
            // number.
            out[0] = '-';
            std::memset(out + 1, '0', padding);
            std::memcpy(out + 1 + padding, number.begin() + 1, number.length - 1);
        } else {
            std::memset(out, pad, padding);
            std::memcpy(out + padding, number.begin(), number.length);
        }
    }
};

// Integer arguments whose field fits this many characters are formatted on the stack.
constexpr uint32_t stackField = 64;

// The highest number a placeholder can name.
constexpr uint32_t lastPlaceholder = 99;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A placeholder found in the text: where it starts, how many characters it takes and the
// number it names.
struct placeholder {
    uint32_t start;
    uint32_t length;
    uint32_t number;
};

// Finds the next placeholder at or after `at` that lies wholly before `end`: '%', a digit 1 to 9
// and, when one follows, a second digit ("%1" names 1, "%12" names 12, "%0" names nothing).
inline bool findPlaceholder(const char* text, uint32_t at, uint32_t end, placeholder& out) {
    while (at + 1 < end) {
        const void* percent = std::memchr(text + at, '%', end - at - 1);
        if (percent == nullptr) {
            return false;
        }
        at = static_cast<uint32_t>(static_cast<const char*>(percent) - text);
        const char first = text[at + 1];
        if (first >= '1' && first <= '9') {
            out.start = at;
            out.number = static_cast<uint32_t>(first - '0');
            out.length = 2;
            if (at + 2 < end && isDigit(text[at + 2])) {
                out.number = out.number * 10 + static_cast<uint32_t>(text[at + 2] - '0');
                out.length = 3;
            }
            return true;
        }
        ++at;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, copy and destruction

// The empty value writes only its terminator: the rest of the inline buffer is written by
// whatever text comes in.
vrix_string::vrix_string()
    : data_(inline_), length_(0), capacity_(inlineCapacity), argsMade_(0), openCount_(0),
      openCapacity_(inlinePlaceholders), open_(inlineOpen_) {
    inline_[0] = '\0';
}

// The constructors below delegate to the empty one first, so that the destructor frees
// whatever they allocated if a later allocation in their body fails.
vrix_string::vrix_string(const char* text) : vrix_string() {
    const uint32_t length = textLength(text);
    if (length <= inlineCapacity) {
        // The common case, straight into the value: the text and its NUL.
        copyChars(inline_, text, length);
        inline_[length] = '\0';
        length_ = length;
        return;
    }
    assign(text, length);
}

vrix_string::vrix_string(const vrix_string& other) : vrix_string() {
    if (other.length_ <= inlineCapacity) {
        copyChars(inline_, other.data_, other.length_);
        inline_[other.length_] = '\0';
        length_ = other.length_;
    } else {
        assign(other.data_, other.length_);
    }
    if (other.argsMade_ != 0) {
        copyFills(other);
    }
}

vrix_string::vrix_string(int32_t value, char fill, int32_t width, int32_t base) : vrix_string() {
    if (width == 0 && (base == 10 || base < 2 || base > 36)) {
        // The plain decimal text, the usual case, straight into the value.
        length_ = writeDecimal(inline_, value);
        inline_[length_] = '\0';
        return;
    }
    // Padding or another base, kept out of the usual path so that it costs that path nothing.
    [this](int32_t fieldValue, char fieldFill, int32_t fieldWidth, int32_t fieldBase)
        __attribute__((noinline)) {
            const integer_field field(fieldValue, fieldFill, fieldWidth, fieldBase);
            const uint32_t total = addLengths(field.length, 0);
            reserve(total);
            field.write(data_);
            length_ = total;
            data_[length_] = '\0';
        }(value, fill, width, base);
}

vrix_string::~vrix_string() {
    if (data_ != inline_) {
        delete[] data_;
    }
    if (open_ != inlineOpen_) {
        delete[] open_;
    }
}

// ---------------------------------------------------------------------------------------------
// Assignment and appending

vrix_string& vrix_string::operator=(const vrix_string& other) {
    if (this == &other) {
        return *this;
    }
    assign(other.data_, other.length_);
    // The record of the fills travels with the text, so that a copy of an `arg` result goes on
    // filling exactly as the original would.
    copyFills(other);
    return *this;
}

vrix_string& vrix_string::operator=(const char* text) {
    assign(text, textLength(text));
    return *this;
}

vrix_string& vrix_string::operator+=(const vrix_string& other) {
    // `other` may be this value itself: append reads the old text before it frees anything.
    dropFills();
    if (!appendShort(data_, length_, capacity_, other.data_, other.length_)) {
        appendGrowing(other.data_, other.length_);
    }
    return *this;
}

// Replaces the text with `length` characters at `text` and drops the record of fills. `text`
// may point into this value's own buffer.
void vrix_string::assign(const char* text, uint32_t length) {
    dropFills();
    if (length <= inlineCapacity && data_ != inline_) {
        // A short text goes back inside the value; the heap block is freed only after the
        // text, which may lie in it, has been copied out.
        if (length > 0) {
            std::memcpy(inline_, text, length);
        }
        delete[] data_;
        data_ = inline_;
        capacity_ = inlineCapacity;
    } else {
        if (length > capacity_) {
            // Text that lies in this buffer is never longer than its capacity, so `text` is
            // elsewhere and the old buffer can go first.
            reserve(length);
        }
        if (length > 0 && data_ != text) {
            std::memmove(data_, text, length);
        }
    }
    length_ = length;
    data_[length_] = '\0';
}

// Adds `length` characters at `text` to the end, leaving the record of fills as it is. `text`
// may point into this value's own text, which lies wholly before the end it is copied to.
void vrix_string::append(const char* text, uint32_t length) {
    if (!appendShort(data_, length_, capacity_, text, length)) {
        appendGrowing(text, length);
    }
}

// append for a longer piece or one that outgrows the buffer. A larger block is filled before
// the old one is freed, so that `text` may lie in the old one.
void vrix_string::appendGrowing(const char* text, uint32_t length) {
    if (length <= capacity_ - length_) {
        std::memcpy(data_ + length_, text, length);
        length_ += length;
        data_[length_] = '\0';
        return;
    }
    const uint32_t total = addLengths(length_, length);
    uint32_t capacity = capacity_ < UINT32_MAX / 2 ? capacity_ * 2 : UINT32_MAX - 1;
    if (capacity < total) {
        capacity = total;
    }
    char* block = new char[static_cast<size_t>(capacity) + 1];
    std::memcpy(block, data_, length_);
    std::memcpy(block + length_, text, length);
    if (data_ != inline_) {
        delete[] data_;
    }
    data_ = block;
    capacity_ = capacity;
    length_ = total;
    data_[length_] = '\0';
}

// Makes room for `capacity` characters, keeping the text.
void vrix_string::reserve(uint32_t capacity) {
    if (capacity <= capacity_) {
        return;
    }
    if (capacity >= UINT32_MAX) {
        throw std::bad_alloc();
    }
    char* block = new char[static_cast<size_t>(capacity) + 1];
    std::memcpy(block, data_, static_cast<size_t>(length_) + 1);
    if (data_ != inline_) {
        delete[] data_;
    }
    data_ = block;
    capacity_ = capacity;
}

// ---------------------------------------------------------------------------------------------
// The record of fills: how many `arg` calls made the text, and its open placeholders

void vrix_string::dropFills() {
    argsMade_ = 0;
    openCount_ = 0;
}

// Records an open placeholder after those already recorded, which all start before it.
void vrix_string::addOpen(uint32_t start, uint32_t number) {
    if (openCount_ == openCapacity_) {
        const uint32_t capacity = openCapacity_ * 2;
        open_placeholder* block = new open_placeholder[capacity];
        std::memcpy(block, open_, sizeof(open_placeholder) * openCount_);
        if (open_ != inlineOpen_) {
            delete[] open_;
        }
        open_ = block;
        openCapacity_ = capacity;
    }
    open_[openCount_++] = open_placeholder{start, number};
}

// Takes over the record of `other`, whose text this value has just been given.
void vrix_string::copyFills(const vrix_string& other) {
    if (other.openCount_ > openCapacity_) {
        open_placeholder* block = new open_placeholder[other.openCount_];
        if (open_ != inlineOpen_) {
            delete[] open_;
        }
        open_ = block;
        openCapacity_ = other.openCount_;
    }
    if (other.openCount_ > 0) {
        std::memcpy(open_, other.open_, sizeof(open_placeholder) * other.openCount_);
    }
    openCount_ = other.openCount_;
    argsMade_ = other.argsMade_;
}

// ---------------------------------------------------------------------------------------------
// Placeholders

// The copy with placeholder k filled by `length` characters at `text`, at every place it
// occurs, where this is call k of a chain. In one pass, left to right: a plain text is
// searched for its placeholders as it is copied; the result of an earlier call is not
// searched at all, its open placeholders say where to fill. Either way the placeholders left
// open are recorded in the result at their new places, and stretches between two fills are
// copied whole.
vrix_string vrix_string::fillNext(const char* text, uint32_t length) const {
    // Every return gives back this one object, so that it is built in the caller's place.
    vrix_string result;
    // Past 99 calls no placeholder is left to fill; the count stops there.
    const uint32_t number = argsMade_ <= lastPlaceholder ? argsMade_ + 1 : lastPlaceholder + 1;
    const uint32_t placeholderLength = number < 10 ? 2 : 3;

    uint32_t copied = 0;  // characters of this text already in the result
    if (argsMade_ == 0) {
        if (length_ > inlineCapacity) {
            result.reserve(length_);
        }
        uint32_t at = 0;
        placeholder found{};
        while (findPlaceholder(data_, at, length_, found)) {
            at = found.start + found.length;
            if (found.number != number) {
                result.addOpen(result.length_ + (found.start - copied), found.number);
                continue;
            }
            result.append(data_ + copied, found.start - copied);
            result.append(text, length);
            copied = at;
        }
    } else {
        // The exact length is known from the record alone.
        uint32_t filled = 0;
        for (uint32_t i = 0; i < openCount_; ++i) {
            filled += open_[i].number == number ? 1 : 0;
        }
        const uint64_t grown = static_cast<uint64_t>(length_) - uint64_t{filled} * placeholderLength +
                               uint64_t{filled} * length;
        result.reserve(addLengths(grown, 0));
        for (uint32_t i = 0; i < openCount_; ++i) {
            const open_placeholder& open = open_[i];
            if (open.number != number) {
                result.addOpen(result.length_ + (open.start - copied), open.number);
                continue;
            }
            result.append(data_ + copied, open.start - copied);
            result.append(text, length);
            copied = open.start + placeholderLength;
        }
    }
    result.append(data_ + copied, length_ - copied);
    result.argsMade_ = number;
    return result;
}

vrix_string vrix_string::arg(const vrix_string& text) const {
    return fillNext(text.data_, text.length_);
}

vrix_string vrix_string::arg(int32_t value, char fill, int32_t width, int32_t base) const {
    const integer_field field(value, fill, width, base);
    if (field.length == field.number.length) {
        // No padding: the digits as they were formatted.
        return fillNext(field.number.begin(), field.number.length);
    }
    if (field.length <= stackField) {
        char chars[stackField];
        field.write(chars);
        return fillNext(chars, static_cast<uint32_t>(field.length));
    }
    const vrix_string text(value, fill, width, base);
    return fillNext(text.data_, text.length_);
}

// ---------------------------------------------------------------------------------------------
// Reading

uint32_t vrix_string::length() const { return length_; }

vrix_string::operator const char*() const { return data_; }

int32_t vrix_string::toInt() const {
    uint32_t at = 0;
    bool negative = false;
    if (at < length_ && (data_[at] == '+' || data_[at] == '-')) {
        negative = data_[at] == '-';
        ++at;
    }
    // Accumulates the magnitude up to just past the 32-bit range; further digits only keep it
    // clamped.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t magnitude = 0;
    for (; at < length_ && isDigit(data_[at]); ++at) {
        magnitude = magnitude * 10 + (data_[at] - '0');
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

int32_t vrix_string::split(char delimiter, vrix_string& left, vrix_string& right) const {
    const void* found = std::memchr(data_, delimiter, length_);
    const uint32_t position =
        found != nullptr ? static_cast<uint32_t>(static_cast<const char*>(found) - data_) : length_;
    const char* rest = found != nullptr ? data_ + position + 1 : data_ + length_;
    const uint32_t restLength = found != nullptr ? length_ - position - 1 : 0;

    // The parts are written left first, then right, unless an output is this value: then the
    // other part is taken first, and this value's part last, straight from its own buffer
    // (assign moves text within a buffer safely). When both outputs are one value, it ends
    // with the right part either way.
    if (&right == this) {
        if (&left != this) {
            left.assign(data_, position);
        }
        right.assign(rest, restLength);
    } else if (&left == this) {
        right.assign(rest, restLength);
        left.assign(data_, position);
    } else {
        left.assign(data_, position);
        right.assign(rest, restLength);
    }
    return found != nullptr ? static_cast<int32_t>(position) : -1;
}

bool vrix_string::operator==(const char* text) const {
    return std::strcmp(data_, text != nullptr ? text : "") == 0;
}

bool vrix_string::operator==(int32_t value) const {
    char decimal[decimalTextSize];
    const uint32_t length = writeDecimal(decimal, value);
    return length_ == length && std::memcmp(data_, decimal, length) == 0;
}

// ---------------------------------------------------------------------------------------------
// Concatenation: a new value with the left operand first and no fill ranges.

vrix_string operator+(const vrix_string& left, const char* right) {
    const uint32_t rightLength = textLength(right);
    vrix_string result;
    result.reserve(addLengths(left.length_, rightLength));
    result.append(left.data_, left.length_);
    result.append(right, rightLength);
    return result;
}

vrix_string operator+(const char* left, const vrix_string& right) {
    const uint32_t leftLength = textLength(left);
    vrix_string result;
    result.reserve(addLengths(leftLength, right.length_));
    result.append(left, leftLength);
    result.append(right.data_, right.length_);
    return result;
}

vrix_string operator+(const vrix_string& left, const vrix_string& right) {
    vrix_string result;
    result.reserve(addLengths(left.length_, right.length_));
    result.append(left.data_, left.length_);
    result.append(right.data_, right.length_);
    return result;
}
