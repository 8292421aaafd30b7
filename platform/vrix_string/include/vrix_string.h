// The host string library: the text value, the text list and its iterator that panel scripts
// and the host runtime both use. Built as its own shared library (libvrix_string.so,
// vrix_string.dll); scripts import it and never carry a copy.
//
// Choices this library makes where callers may not assume more:
//   - Comparisons are exact byte comparisons; letter case is not folded.
//   - Texts hold 8-bit characters up to the first NUL; a null `const char*` reads as empty.
//   - Texts of up to `inlineCapacity` characters are kept inside the value, off the heap: a
//     command naming a control and carrying a name of 80 characters needs no heap block.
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
    static constexpr uint32_t inlineCapacity = 127;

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
    // always taken ("%12" names 12); there is no escape for '%'. The k-th call in a chain of
    // `arg` calls fills %k, at every place it occurs; a call whose number the text does not
    // hold returns the text unchanged, and the next call goes on with k + 1 (past the 99th
    // call nothing is left to fill). So with the arguments a to i in turn, "[%2]" gives "[b]",
    // "%9-%1" gives "i-a" and "%1 %3 %9" gives "a c i". Text put in by an earlier `arg` is
    // never scanned again, so an argument that holds "%1" arrives as it is. The count of calls
    // and the places of the placeholders still open go with copies of the result; any other
    // change to a value drops them, and its next `arg` is a first call again, on the text as
    // it then stands.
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

    // A placeholder of the original text that no `arg` has filled yet: where it starts in the
    // text and the number it names. A result of `arg` keeps these in text order, so that the
    // next call fills them without searching the text, and never looks at what was put in.
    struct open_placeholder {
        uint32_t start;
        uint32_t number;
    };
    // Open placeholders kept inside the value; more go to a heap block.
    static constexpr uint32_t inlinePlaceholders = 8;

    void assign(const char* text, uint32_t length);
    void append(const char* text, uint32_t length);
    void appendGrowing(const char* text, uint32_t length);
    void reserve(uint32_t capacity);
    void dropFills();
    void addOpen(uint32_t start, uint32_t number);
    void copyFills(const vrix_string& other);
    vrix_string fillNext(const char* text, uint32_t length) const;

    char* data_;         // inline_ or a heap block of capacity_ + 1 bytes
    uint32_t length_;
    uint32_t capacity_;  // characters that data_ can hold before its NUL
    uint32_t argsMade_;  // how many `arg` calls made this text; 0 for a plain text
    uint32_t openCount_;     // open placeholders, valid when argsMade_ is not 0
    uint32_t openCapacity_;  // entries that open_ can hold
    open_placeholder* open_;  // inlineOpen_ or a heap block of openCapacity_ entries
    open_placeholder inlineOpen_[inlinePlaceholders];
    char inline_[inlineCapacity + 1];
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
