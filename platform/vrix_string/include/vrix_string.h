// The host string library: the text value, the text list and its iterator that panel scripts
// and the host runtime both use. Built as its own shared library (libvrix_string.so,
// vrix_string.dll); scripts import it and never carry a copy.
//
// Choices this library makes where callers may not assume more:
//   - Comparisons are exact byte comparisons; letter case is not folded.
//   - Texts hold 8-bit characters up to the first NUL; a null `const char*` reads as empty.
//   - Texts of up to `inlineCapacity` characters are kept inside the value, off the heap.
//   - Nothing here throws except std::bad_alloc when memory for a long text runs out.
#pragma once

#include <cstdint>
#include <vector>

#if defined(_WIN32)
#  if defined(VRIX_STRING_BUILDING)
#    define VRIX_STRING_API __declspec(dllexport)
#  else
#    define VRIX_STRING_API __declspec(dllimport)
#  endif
#else
#  define VRIX_STRING_API __attribute__((visibility("default")))
#endif

// A copyable, assignable value of 8-bit text.
class VRIX_STRING_API vrix_string {
public:
    static constexpr uint32_t inlineCapacity = 63;

    vrix_string();
    // Copies `text` up to its NUL; null gives the empty text.
    vrix_string(const char* text);  // NOLINT: implicit on purpose, scripts pass literals
    vrix_string(const vrix_string& other);
    // The text of `value` in `base` (2 to 36; any other base counts as 10), right-aligned in
    // `width` characters padded with `fill` (fill 0 pads with spaces; width 0 pads nothing; a
    // negative width aligns left). Fill 0, width 0, base 10 gives the plain decimal text.
    // Negative values are a '-' and the magnitude's digits, in any base; digits beyond 9 are
    // lower-case letters. Fill '0' on the right-aligned text of a negative value goes between
    // the sign and the digits ("-005"), so that the text still reads as the number.
    vrix_string(int32_t value, char fill, int32_t width, int32_t base);
    virtual ~vrix_string();

    vrix_string& operator=(const vrix_string& other);
    vrix_string& operator=(const char* text);
    vrix_string& operator+=(const vrix_string& other);

    // The number of characters before the NUL; 0 means empty.
    uint32_t length() const;
    // The NUL-terminated text, valid while this value lives unchanged.
    operator const char*() const;

    // An optional '+' or '-' and the decimal digits that follow, read from the first character
    // (no white space is skipped); reading stops at the first other character. A text that
    // does not start with digits (after the sign) gives 0. Values beyond the 32-bit range are
    // clamped to INT32_MIN or INT32_MAX.
    int32_t toInt() const;

    // A copy with the next placeholder filled; this value is unchanged. A placeholder is '%'
    // and one or two digits naming 1 to 99: a first digit 0 makes none, and a second digit is
    // always taken ("%12" names 12); there is no escape for '%'. The lowest-numbered one still
    // in the text is filled, at every place it occurs. Text put in by an earlier `arg` is never
    // scanned again, so an argument that holds "%1" arrives as it is; the record of that text
    // goes with copies of the result and is dropped by any other change to a value. With no
    // placeholder left the copy equals this value.
    vrix_string arg(const vrix_string& text) const;
    // The same with the text of `value` as the integer constructor makes it.
    vrix_string arg(int32_t value, char fill, int32_t width, int32_t base) const;

    // Splits at the first `delimiter`: `left` gets the text before it, `right` the text after
    // it (further delimiters stay in `right`). Without the delimiter `left` gets the whole text
    // and `right` the empty text. Returns the delimiter's position, or -1 when there is none.
    // `left` and `right` may be this value itself; when both are one value, it ends with the
    // right part.
    int32_t split(char delimiter, vrix_string& left, vrix_string& right) const;

    // Exact comparison with `text` (null reads as empty).
    bool operator==(const char* text) const;
    // True when this text is exactly the decimal text of `value` ("1" against 1; not "01").
    bool operator==(int32_t value) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator!=(int32_t value) const { return !(*this == value); }

    friend VRIX_STRING_API vrix_string operator+(const vrix_string& left, const char* right);
    friend VRIX_STRING_API vrix_string operator+(const char* left, const vrix_string& right);
    friend VRIX_STRING_API vrix_string operator+(const vrix_string& left, const vrix_string& right);

private:
    // The list cuts its items from a text and joins them without going through temporaries.
    friend class vrix_stringlist;

    // A stretch of the text that an earlier `arg` put in; `arg` does not look for placeholders
    // there. Up to `inlineFills` are kept in the value; more go to `moreFills`.
    struct fill_range {
        uint32_t start;
        uint32_t length;
    };
    static constexpr uint32_t inlineFills = 9;

    void assign(const char* text, uint32_t length);
    void append(const char* text, uint32_t length);
    void reserve(uint32_t capacity);
    void clearFills();
    void addFill(fill_range range);
    uint32_t fillCount() const;
    fill_range fillAt(uint32_t index) const;
    vrix_string fillNext(const char* text, uint32_t length) const;

    char* data_;          // inline_ or a heap block of capacity_ + 1 bytes
    uint32_t length_;
    uint32_t capacity_;   // characters that data_ can hold before its NUL
    char inline_[inlineCapacity + 1];
    uint32_t fillsUsed_;  // how many of inlineFills_ are in use
    fill_range inlineFills_[inlineFills];
    std::vector<fill_range>* moreFills_;  // null unless more than inlineFills are recorded
};

class vrix_stringlistIterator;

// An ordered list of texts.
class VRIX_STRING_API vrix_stringlist {
public:
    vrix_stringlist();
    vrix_stringlist(const vrix_stringlist& other);
    // The items between `delimiter`s, in order. The empty text gives no item; any other text
    // gives one item more than it has delimiters ("a,,b" gives "a", "" and "b"; "a," gives
    // "a" and ""). Items are not trimmed.
    vrix_stringlist(const vrix_string& text, char delimiter);
    virtual ~vrix_stringlist();

    vrix_stringlist& operator=(const vrix_stringlist& other);

    vrix_stringlistIterator begin();
    vrix_stringlistIterator end();
    uint32_t count() const;

    // The items joined with `delimiter` between them; no item gives the empty text.
    vrix_string toString(char delimiter) const;

private:
    std::vector<vrix_string> items_;
};

// A position in a vrix_stringlist; valid while the list lives unchanged.
class VRIX_STRING_API vrix_stringlistIterator {
public:
    explicit vrix_stringlistIterator(vrix_string* position) : position_(position) {}
    vrix_string& operator*() const { return *position_; }
    bool operator!=(const vrix_stringlistIterator& other) const { return position_ != other.position_; }
    vrix_stringlistIterator& operator++() {
        ++position_;
        return *this;
    }

private:
    vrix_string* position_;
};
