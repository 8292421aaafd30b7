// The text value: a character buffer that lives inside the value for short texts and on the
// heap for long ones, and the fill ranges that keep `arg` from scanning its own insertions.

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

// Holds the digits of a 32-bit value in any base from 2 up, with its sign.
struct integer_text {
    char chars[40];
    uint32_t length;
};

// The sign and digits of `value` in `base`, without fill or width. Digits beyond 9 are the
// lower-case letters.
integer_text formatInteger(int32_t value, uint32_t base) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // The magnitude in 64 bits, so that INT32_MIN has one.
    uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value))
                                   : static_cast<uint64_t>(value);
    char reversed[40];
    uint32_t count = 0;
    do {
        reversed[count++] = digits[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);

    integer_text out{};
    if (value < 0) {
        out.chars[out.length++] = '-';
    }
    while (count > 0) {
        out.chars[out.length++] = reversed[--count];
    }
    out.chars[out.length] = '\0';
    return out;
}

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
// `end` is the end of a stretch of original text, so a placeholder never takes in a character
// that an earlier `arg` put in.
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

vrix_string::vrix_string()
    : data_(inline_), length_(0), capacity_(inlineCapacity), inline_{}, fillsUsed_(0),
      inlineFills_{}, moreFills_(nullptr) {}

// The constructors below delegate to the empty one first, so that the destructor frees
// whatever they allocated if a later allocation in their body fails.
vrix_string::vrix_string(const char* text) : vrix_string() {
    assign(text, textLength(text));
}

vrix_string::vrix_string(const vrix_string& other) : vrix_string() {
    *this = other;
}

vrix_string::vrix_string(int32_t value, char fill, int32_t width, int32_t base) : vrix_string() {
    const uint32_t radix = (base >= 2 && base <= 36) ? static_cast<uint32_t>(base) : 10;
    const integer_text number = formatInteger(value, radix);
    // The width's magnitude in 64 bits, so that INT32_MIN has one.
    const uint64_t field = width < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(width))
                                     : static_cast<uint64_t>(width);
    if (field <= number.length) {
        assign(number.chars, number.length);
        return;
    }

    const uint32_t total = addLengths(field, 0);
    const uint32_t padding = total - number.length;
    const char pad = fill == '\0' ? ' ' : fill;
    reserve(total);
    if (width < 0) {
        // Left-aligned: the number, then the padding.
        std::memcpy(data_, number.chars, number.length);
        std::memset(data_ + number.length, pad, padding);
    } else if (pad == '0' && value < 0) {
        // Zeros go between the sign and the digits, so that the text still reads as the number.
        data_[0] = '-';
        std::memset(data_ + 1, '0', padding);
        std::memcpy(data_ + 1 + padding, number.chars + 1, number.length - 1);
    } else {
        std::memset(data_, pad, padding);
        std::memcpy(data_ + padding, number.chars, number.length);
    }
    length_ = total;
    data_[length_] = '\0';
}

vrix_string::~vrix_string() {
    if (data_ != inline_) {
        delete[] data_;
    }
    delete moreFills_;
}

// ---------------------------------------------------------------------------------------------
// Assignment and appending

vrix_string& vrix_string::operator=(const vrix_string& other) {
    if (this == &other) {
        return *this;
    }
    assign(other.data_, other.length_);
    // The fill ranges travel with the text, so that a copy of an `arg` result goes on filling
    // exactly as the original would.
    const uint32_t fills = other.fillCount();
    for (uint32_t i = 0; i < fills; ++i) {
        addFill(other.fillAt(i));
    }
    return *this;
}

vrix_string& vrix_string::operator=(const char* text) {
    assign(text, textLength(text));
    return *this;
}

vrix_string& vrix_string::operator+=(const vrix_string& other) {
    // `other` may be this value itself: append reads the old text before it frees anything.
    clearFills();
    append(other.data_, other.length_);
    return *this;
}

// Replaces the text with `length` characters at `text` and drops the fill ranges. `text` may
// point into this value's own buffer.
void vrix_string::assign(const char* text, uint32_t length) {
    clearFills();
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

// Adds `length` characters at `text` to the end, leaving the fill ranges as they are. `text`
// may point into this value's own buffer: it is copied before the old buffer is freed.
void vrix_string::append(const char* text, uint32_t length) {
    if (length == 0) {
        return;
    }
    const uint32_t total = addLengths(length_, length);
    if (total > capacity_) {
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
    } else {
        std::memmove(data_ + length_, text, length);
    }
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
// Fill ranges

void vrix_string::clearFills() {
    fillsUsed_ = 0;
    delete moreFills_;
    moreFills_ = nullptr;
}

// Records `range` after the ranges already recorded; a range that starts where the last one
// ends joins it, so that adjacent fills use one entry.
void vrix_string::addFill(fill_range range) {
    const uint32_t count = fillCount();
    if (count > 0) {
        fill_range& last = count <= inlineFills ? inlineFills_[count - 1] : moreFills_->back();
        if (last.start + last.length == range.start) {
            last.length += range.length;
            return;
        }
    }
    if (fillsUsed_ < inlineFills) {
        inlineFills_[fillsUsed_++] = range;
        return;
    }
    if (moreFills_ == nullptr) {
        moreFills_ = new std::vector<fill_range>();
    }
    moreFills_->push_back(range);
}

uint32_t vrix_string::fillCount() const {
    return fillsUsed_ + (moreFills_ != nullptr ? static_cast<uint32_t>(moreFills_->size()) : 0);
}

vrix_string::fill_range vrix_string::fillAt(uint32_t index) const {
    return index < inlineFills ? inlineFills_[index] : (*moreFills_)[index - inlineFills];
}

// ---------------------------------------------------------------------------------------------
// Placeholders

// The copy with the lowest-numbered placeholder replaced by `length` characters at `text`, at
// every place it occurs. Only original text is searched: the stretches between the recorded
// fill ranges, each on its own, so that neither a fill nor the seam between a fill and its
// neighbours can form a placeholder.
vrix_string vrix_string::fillNext(const char* text, uint32_t length) const {
    const uint32_t fills = fillCount();
    // Every return gives back this one object, so that it is built in the caller's place.
    vrix_string result;

    // First pass: the lowest number named, and how often it occurs.
    uint32_t lowest = 100;
    uint32_t occurrences = 0;
    uint32_t at = 0;
    for (uint32_t f = 0; f <= fills; ++f) {
        const fill_range fill = f < fills ? fillAt(f) : fill_range{length_, 0};
        placeholder found{};
        while (findPlaceholder(data_, at, fill.start, found)) {
            if (found.number < lowest) {
                lowest = found.number;
                occurrences = 1;
            } else if (found.number == lowest) {
                ++occurrences;
            }
            at = found.start + found.length;
        }
        at = fill.start + fill.length;
    }
    if (occurrences == 0) {
        result = *this;
        return result;
    }

    // Second pass: copy the text with each occurrence replaced, recording where the fills
    // land. Earlier fill ranges move with the text around them.
    const uint32_t placeholderLength = lowest < 10 ? 2 : 3;
    const uint64_t grown = static_cast<uint64_t>(length_) - uint64_t{occurrences} * placeholderLength +
                           uint64_t{occurrences} * length;
    result.reserve(addLengths(grown, 0));
    at = 0;
    for (uint32_t f = 0; f <= fills; ++f) {
        const fill_range fill = f < fills ? fillAt(f) : fill_range{length_, 0};
        uint32_t copied = at;
        placeholder found{};
        while (findPlaceholder(data_, at, fill.start, found)) {
            if (found.number == lowest) {
                result.append(data_ + copied, found.start - copied);
                result.addFill({result.length_, length});
                result.append(text, length);
                copied = found.start + found.length;
            }
            at = found.start + found.length;
        }
        result.append(data_ + copied, fill.start - copied);
        if (f < fills) {
            result.addFill({result.length_, fill.length});
            result.append(data_ + fill.start, fill.length);
        }
        at = fill.start + fill.length;
    }
    return result;
}

vrix_string vrix_string::arg(const vrix_string& text) const {
    return fillNext(text.data_, text.length_);
}

vrix_string vrix_string::arg(int32_t value, char fill, int32_t width, int32_t base) const {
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
    const integer_text number = formatInteger(value, 10);
    return length_ == number.length && std::memcmp(data_, number.chars, length_) == 0;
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
