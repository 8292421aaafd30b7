// vrix_string: construction, copies, numbers, comparison, split and concatenation.

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vrix_string.h"

namespace {

// The std::string copy makes EXPECT_EQ compare characters; two const char* operands would be
// compared by address. The copy also stays valid after the value it was taken from has changed or
// gone.
std::string text(const vrix_string& value) { return static_cast<const char*>(value); }

// ---------------------------------------------------------------------------------------------
// Construction, copy and assignment

TEST(VrixString, EmptyAndNullTextsAreEmptyAndStillNulTerminated) {
    const vrix_string empty;
    // The cast gives the null the pointer type that texts are constructed from. A null text must
    // behave like "" instead of being read.
    const vrix_string fromNull(static_cast<const char*>(nullptr));
    const vrix_string fromEmpty("");
    for (const vrix_string* value : {&empty, &fromNull, &fromEmpty}) {
        EXPECT_EQ(value->length(), 0u);
        // This is an ASSERT because text() on the next line builds a std::string from the pointer,
        // which is undefined for null.
        ASSERT_NE(static_cast<const char*>(*value), nullptr);
        EXPECT_EQ(text(*value), "");
    }

    // The value starts out non-empty, so assigning null has to clear old characters and the old
    // length, not merely leave an empty value empty.
    vrix_string assigned("abc");
    assigned = static_cast<const char*>(nullptr);
    EXPECT_EQ(assigned.length(), 0u);
    EXPECT_EQ(text(assigned), "");
}

TEST(VrixString, LengthCountsCharactersOnEitherSideOfTheInlineLimit) {
    constexpr uint32_t limit = vrix_string::inlineCapacity;
    // inlineCapacity is the longest length that still fits inside the value, so limit and limit +
    // 1 are the two sides of the switch to a heap block. Length and characters must agree on both.
    for (uint32_t length : {1u, 62u, 63u, 64u, limit - 1, limit, limit + 1, 200u, 1000u}) {
        const std::string source(length, 'q');
        const vrix_string value(source.c_str());
        EXPECT_EQ(value.length(), length);
        EXPECT_EQ(text(value), source);
    }
}

// A copy owns its own characters: changing either side leaves the other as it was, for texts
// inside the value and texts on the heap alike.
TEST(VrixString, CopiesAreDeep) {
    for (const std::string& source : {std::string("short"), std::string(150, 'L')}) {
        vrix_string original(source.c_str());
        vrix_string copy(original);
        vrix_string assigned;
        assigned = original;
        // Both operands are const char*, so this compares addresses: the copy must have a buffer
        // of its own, even though the characters are equal at this point.
        EXPECT_NE(static_cast<const char*>(copy), static_cast<const char*>(original));
        EXPECT_NE(static_cast<const char*>(assigned), static_cast<const char*>(original));

        // The copies change first and the original afterwards, so a buffer shared in either
        // direction would show up as a text that changed without being touched.
        copy += vrix_string("+copy");
        assigned = "other";
        EXPECT_EQ(text(original), source);

        original = "changed";
        EXPECT_EQ(text(copy), source + "+copy");
        EXPECT_EQ(text(assigned), "other");
    }
}

TEST(VrixString, SelfAssignmentKeepsTheText) {
    for (const std::string& source : {std::string("self"), std::string(100, 's'),
                                      std::string(vrix_string::inlineCapacity + 50, 'S')}) {
        vrix_string value(source.c_str());
        vrix_string& same = value;
        // The source is the very object being assigned to. An assignment that released or cleared
        // its buffer before reading the source would lose the text here.
        value = same;
        EXPECT_EQ(text(value), source);
        // This goes through the assignment from const char*, which receives only an address inside
        // the value's own buffer and no object whose identity it could compare.
        value = static_cast<const char*>(value);
        EXPECT_EQ(text(value), source);
    }
}

// Assigning a text that lies inside the value's own buffer (its own tail) must not read
// characters the assignment has already overwritten or freed.
TEST(VrixString, AssignmentFromItsOwnTailIsSafe) {
    vrix_string shortValue("abcdef");
    // Source and destination overlap, shifted by two characters: "abcdef" from index 2 is "cdef",
    // which has to end up at index 0 of the same buffer.
    shortValue = static_cast<const char*>(shortValue) + 2;
    EXPECT_EQ(text(shortValue), "cdef");

    // From a heap block back inside the value, and from a heap block into itself.
    const std::size_t lead = vrix_string::inlineCapacity + 20;
    // The lead alone is longer than the inline capacity, so the whole text sits on the heap, while
    // the four characters of "tail" fit inside the value. The assignment must read them before it
    // gives up the block they lie in.
    const std::string longSource = std::string(lead, 'x') + "tail";
    vrix_string longValue(longSource.c_str());
    longValue = static_cast<const char*>(longValue) + lead;
    EXPECT_EQ(text(longValue), "tail");

    // This tail is itself five characters over the inline capacity, so the result needs heap space
    // too while its source still lies in the block the value holds.
    const std::string longTail(vrix_string::inlineCapacity + 5, 't');
    // The joined std::string is a temporary that dies at the end of this statement, so the value
    // can only work from its own copy of the characters.
    vrix_string longerValue((std::string(lead, 'x') + longTail).c_str());
    longerValue = static_cast<const char*>(longerValue) + lead;
    EXPECT_EQ(text(longerValue), longTail);
}

TEST(VrixString, GrowsOntoTheHeapAndBackToShortTexts) {
    vrix_string value("start");
    const std::string longText(300, 'g');
    value = longText.c_str();
    EXPECT_EQ(text(value), longText);
    value = "short again";
    EXPECT_EQ(text(value), "short again");
    // The length must follow the text down again: 11 for "short again", not the 300 of the text
    // held before.
    EXPECT_EQ(value.length(), 11u);
    value += vrix_string(longText.c_str());
    EXPECT_EQ(text(value), "short again" + longText);
}

// ---------------------------------------------------------------------------------------------
// Numbers

TEST(VrixString, ToIntReadsSignAndLeadingDigits) {
    // The rule is at most one sign, then digits up to the first other character: "12abc" gives 12,
    // and "0x10" stops at the x and gives 0. Leading blanks are not skipped, and a text without
    // leading digits gives 0, as "--5" does. Results outside the range stop at its ends, so
    // "2147483648" gives INT32_MAX. Leading zeros do not count towards overflow.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"-0", 0},
        {"007", 7},
        {"12abc", 12},
        {"1,2", 1},
        {"3=4", 3},
        {"5 6", 5},
        {"", 0},
        {"abc", 0},
        {" 5", 0},
        {"-", 0},
        {"+", 0},
        {"--5", 0},
        {"+-5", 0},
        {"0x10", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"4294967296", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
        {"00000000000000000000042", 42},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vrix_string(c.text).toInt(), c.value) << "text '" << c.text << "'";
    }
}

TEST(VrixString, IntegerTextWithFillWidthAndBase) {
    const struct {
        int32_t value;
        // A fill of 0 pads with spaces. A fill of '0' goes between the sign and the digits, so -42
        // at width 5 becomes "-0042", whereas a space fill goes before the sign and gives "  -42".
        char fill;
        // The width is a minimum and never cuts: 12345 at width 3 keeps all five digits. A
        // positive width pads on the left, a negative one on the right, so 42 with '*' and -5
        // gives "42***".
        int32_t width;
        // Bases 2 to 36 are used as given, with lowercase letters as digits; others count as 10.
        // Negative values are written as a minus sign and the magnitude, so -255 in base 16 is
        // "-ff", not a two's complement pattern.
        int32_t base;
        const char* text;
    } cases[] = {
        // What the scripts use: plain decimal.
        {0, 0, 0, 10, "0"},
        {1, 0, 0, 10, "1"},
        {-1, 0, 0, 10, "-1"},
        {64, 0, 0, 10, "64"},
        {INT32_MAX, 0, 0, 10, "2147483647"},
        {INT32_MIN, 0, 0, 10, "-2147483648"},
        // Other bases; out-of-range bases count as 10.
        {255, 0, 0, 16, "ff"},
        {-255, 0, 0, 16, "-ff"},
        {5, 0, 0, 2, "101"},
        {INT32_MIN, 0, 0, 2, "-10000000000000000000000000000000"},
        {35, 0, 0, 36, "z"},
        {8, 0, 0, 8, "10"},
        {10, 0, 0, 1, "10"},
        {10, 0, 0, 0, "10"},
        {10, 0, 0, 37, "10"},
        {10, 0, 0, -16, "10"},
        // Fill and width.
        {42, 0, 5, 10, "   42"},
        {42, '0', 5, 10, "00042"},
        {-42, '0', 5, 10, "-0042"},
        {-42, ' ', 5, 10, "  -42"},
        {42, '*', -5, 10, "42***"},
        {42, 0, -4, 10, "42  "},
        {12345, '0', 3, 10, "12345"},
        {7, 'x', 1, 10, "7"},
        {255, '0', 6, 16, "0000ff"},
    };
    for (const auto& c : cases) {
        // The message prints the fill as a number, because a fill of 0 would otherwise put a NUL
        // character into the output.
        EXPECT_EQ(text(vrix_string(c.value, c.fill, c.width, c.base)), c.text)
            << "value " << c.value << ", fill " << int(c.fill) << ", width " << c.width
            << ", base " << c.base;
    }
    // A padded text longer than the value holds inside itself.
    EXPECT_EQ(text(vrix_string(1, '.', 70, 10)), std::string(69, '.') + "1");
    // The sign counts towards the width: one minus sign, 68 zeros and one digit make 70
    // characters.
    EXPECT_EQ(text(vrix_string(-1, '0', 70, 10)), "-" + std::string(68, '0') + "1");
    EXPECT_EQ(text(vrix_string(1, '.', -70, 10)), "1" + std::string(69, '.'));
}

TEST(VrixString, DecimalTextReadsBackAsTheSameInteger) {
    // INT32_MIN is the value to watch, because its magnitude, 2147483648, does not fit in an
    // int32_t: neither writing nor reading it may pass through a positive int32_t.
    for (int32_t value : {INT32_MIN, INT32_MIN + 1, -1000, -1, 0, 1, 64, 1000, INT32_MAX - 1, INT32_MAX}) {
        const vrix_string decimal(value, 0, 0, 10);
        EXPECT_EQ(decimal.toInt(), value) << text(decimal);
        EXPECT_TRUE(decimal == value) << text(decimal);
    }
}

// Every count of digits, each side of every power of ten, with and without a sign, in every way
// of asking for the plain decimal text.
TEST(VrixString, PlainDecimalTextAtEveryDigitCount) {
    std::vector<int64_t> values = {0, INT32_MAX, INT32_MIN};
    // The 64-bit type lets the loop end: after 1000000000 the next power is 10000000000, which is
    // above INT32_MAX but would overflow an int32_t.
    for (int64_t power = 1; power <= INT32_MAX; power *= 10) {
        // For power 100 this gives 99, 100 and 101, the last two-digit number and the first
        // three-digit ones, where a wrong digit count would show.
        for (int64_t value : {power - 1, power, power + 1}) {
            values.push_back(value);
            values.push_back(-value);
        }
    }
    for (int64_t wide : values) {
        // The cast loses nothing: the largest value made from a power is 1000000001, and the three
        // starting values are in range as well.
        const int32_t value = static_cast<int32_t>(wide);
        const std::string expected = std::to_string(value);
        EXPECT_EQ(text(vrix_string(value, 0, 0, 10)), expected);
        // These three calls ask for plain decimal in other ways: a fill without a width has
        // nothing to pad, base 99 counts as 10, and a width of 1 is met by even the shortest
        // number.
        EXPECT_EQ(text(vrix_string(value, '0', 0, 10)), expected);
        EXPECT_EQ(text(vrix_string(value, 0, 0, 99)), expected);
        EXPECT_EQ(text(vrix_string(value, 0, 1, 10)), expected);
        EXPECT_EQ(text(vrix_string("[%1]").arg(value, 0, 0, 10)), "[" + expected + "]");
        EXPECT_TRUE(vrix_string(expected.c_str()) == value) << expected;
    }
}

// ---------------------------------------------------------------------------------------------
// Comparison

TEST(VrixString, ComparesExactlyWithText) {
    const struct {
        const char* left;
        const char* right;
        bool equal;
    } cases[] = {
        {"abc", "abc", true},  {"abc", "ABC", false}, {"abc", "ab", false},  {"ab", "abc", false},
        {"", "", true},        {"", "a", false},      {"a ", "a", false},    {"Take", "Take", true},
        {"", nullptr, true},   {"a", nullptr, false},
    };
    for (const auto& c : cases) {
        const vrix_string left(c.left);
        // The substitute is only for the failure messages, since streaming a null const char* is
        // undefined. The comparisons below still receive c.right itself, and a null there equals
        // the empty text only.
        const char* right = c.right != nullptr ? c.right : "(null)";
        EXPECT_EQ(left == c.right, c.equal) << "'" << c.left << "' == '" << right << "'";
        EXPECT_EQ(left != c.right, !c.equal) << "'" << c.left << "' != '" << right << "'";
    }
}

TEST(VrixString, ComparesWithTheDecimalTextOfAnInteger) {
    // The text must be exactly what the integer would be written as, which is stricter than toInt:
    // "01" reads as 1 but does not equal 1. "2147483648" against INT32_MIN would wrongly match if
    // the number were parsed and wrapped to 32 bits.
    const struct {
        const char* text;
        int32_t value;
        bool equal;
    } cases[] = {
        {"1", 1, true},
        {"01", 1, false},
        {"+1", 1, false},
        {" 1", 1, false},
        {"1 ", 1, false},
        {"1a", 1, false},
        {"0", 0, true},
        {"-0", 0, false},
        {"", 0, false},
        {"-1", -1, true},
        {"-1", 1, false},
        {"64", 64, true},
        {"2147483647", INT32_MAX, true},
        {"-2147483648", INT32_MIN, true},
        {"2147483648", INT32_MIN, false},
    };
    for (const auto& c : cases) {
        const vrix_string value(c.text);
        EXPECT_EQ(value == c.value, c.equal) << "'" << c.text << "' == " << c.value;
        EXPECT_EQ(value != c.value, !c.equal) << "'" << c.text << "' != " << c.value;
    }
}

// ---------------------------------------------------------------------------------------------
// Split

struct split_case {
    const char* text;
    char delimiter;
    const char* left;
    // Everything after the first delimiter, later delimiters included: "a,b,c" leaves "b,c". It is
    // empty when there is no delimiter, and left then holds the whole text.
    const char* right;
    // The index of the delimiter, which is also the length of left, or -1 if there is none. Only
    // this tells "a," (position 1) from a text without a delimiter, since right is empty in both
    // cases.
    int32_t position;
};

const split_case splitCases[] = {
    {"", ',', "", "", -1},
    {"abc", ',', "abc", "", -1},
    {"12,34", ',', "12", "34", 2},
    {"a,b,c", ',', "a", "b,c", 1},
    {",b", ',', "", "b", 0},
    {"a,", ',', "a", "", 1},
    {",", ',', "", "", 0},
    {",,", ',', "", ",", 0},
    {"key=value", '=', "key", "value", 3},
    {"a=b=c", '=', "a", "b=c", 1},
    {"a,b=c", '=', "a,b", "c", 3},
};

// `how` names the form of the call in the failure message, because the same table is run with
// separate outputs and with outputs that are the source itself.
void expectSplit(const split_case& c, const vrix_string& left, const vrix_string& right, int32_t position,
                 const char* how) {
    EXPECT_EQ(text(left), c.left) << how << " '" << c.text << "' at '" << c.delimiter << "'";
    EXPECT_EQ(text(right), c.right) << how << " '" << c.text << "' at '" << c.delimiter << "'";
    EXPECT_EQ(position, c.position) << how << " '" << c.text << "' at '" << c.delimiter << "'";
}

TEST(VrixStringSplit, CutsAtTheFirstDelimiter) {
    for (const split_case& c : splitCases) {
        const vrix_string source(c.text);
        // Both outputs start with old text, so a split that skipped writing an empty part would be
        // noticed.
        vrix_string left("old left");
        vrix_string right("old right");
        const int32_t position = source.split(c.delimiter, left, right);
        expectSplit(c, left, right, position, "split");
        EXPECT_EQ(text(source), c.text);
    }
}

// The outputs may be the value being split; the parts must be those of the text as it was.
TEST(VrixStringSplit, IntoItselfGivesThePartsOfTheOriginalText) {
    for (const split_case& c : splitCases) {
        {
            vrix_string value(c.text);
            vrix_string right("old right");
            // The source is also the left output. For "12,34", storing "12" in it before "34" has
            // been taken out would destroy the right part.
            const int32_t position = value.split(c.delimiter, value, right);
            expectSplit(c, value, right, position, "split into itself and right");
        }
        {
            vrix_string value(c.text);
            vrix_string left("old left");
            // Here the right output overwrites the source, so the left part must have been taken
            // from the text before that happens.
            const int32_t position = value.split(c.delimiter, left, value);
            expectSplit(c, left, value, position, "split into left and itself");
        }
        {
            vrix_string value(c.text);
            // With one value for both outputs the right part must be what remains: "12,34" ends as
            // "34", and "abc", which has no comma, ends empty. The position still describes the
            // original text.
            const int32_t position = value.split(c.delimiter, value, value);
            EXPECT_EQ(text(value), c.right) << "split of '" << c.text << "' into itself twice";
            EXPECT_EQ(position, c.position);
        }
    }
}

TEST(VrixStringSplit, LongTextsIntoThemselves) {
    // Parts that go back inside the value, and parts that stay on the heap.
    for (const std::size_t extra : {std::size_t{0}, std::size_t{vrix_string::inlineCapacity}}) {
        const std::string leftPart(100 + extra, 'v');
        const std::string rightPart(120 + extra, 'a');
        const std::string whole = leftPart + "," + rightPart;
        // The comma follows the left part directly, so its index equals that part's length. The
        // cast matches the signed type that split returns.
        const auto position = static_cast<int32_t>(leftPart.size());

        vrix_string value(whole.c_str());
        vrix_string right;
        EXPECT_EQ(value.split(',', value, right), position);
        EXPECT_EQ(text(value), leftPart);
        EXPECT_EQ(text(right), rightPart);

        vrix_string other(whole.c_str());
        vrix_string left;
        EXPECT_EQ(other.split(',', left, other), position);
        EXPECT_EQ(text(left), leftPart);
        EXPECT_EQ(text(other), rightPart);
    }
}

// ---------------------------------------------------------------------------------------------
// Concatenation

TEST(VrixStringConcatenation, EveryFormPutsTheLeftOperandFirst) {
    const vrix_string panel("1");
    const vrix_string control("Take");
    EXPECT_EQ(text(panel + " " + control), "1 Take");
    EXPECT_EQ(text("CE " + panel), "CE 1");
    EXPECT_EQ(text(panel + control), "1Take");
    EXPECT_EQ(text(control + panel), "Take1");
    // Addition runs from left to right, so "TP " + panel is made first and each later + has a
    // vrix_string on its left. C++ has no + for two string literals, so one of the first two
    // operands must be a vrix_string.
    EXPECT_EQ(text("TP " + panel + " " + control + " text=" + vrix_string(42, 0, 0, 10)), "TP 1 Take text=42");
    EXPECT_EQ(text(panel), "1");
    EXPECT_EQ(text(control), "Take");

    vrix_string built("RR");
    built += vrix_string(" ");
    built += vrix_string(3, 0, 0, 10);
    EXPECT_EQ(text(built), "RR 3");
}

TEST(VrixStringConcatenation, EmptyAndNullOperands) {
    const vrix_string empty;
    const vrix_string word("word");
    EXPECT_EQ(text(word + ""), "word");
    EXPECT_EQ(text("" + word), "word");
    EXPECT_EQ(text(word + empty), "word");
    EXPECT_EQ(text(empty + word), "word");
    EXPECT_EQ(text(empty + empty), "");
    EXPECT_EQ(text(word + static_cast<const char*>(nullptr)), "word");
    EXPECT_EQ(text(static_cast<const char*>(nullptr) + word), "word");

    vrix_string appended("word");
    appended += empty;
    EXPECT_EQ(text(appended), "word");
}

TEST(VrixStringConcatenation, LongResultsAcrossTheInlineLimit) {
    // Each operand is half the inline capacity plus ten, so the joined text passes the limit by
    // about twenty characters, and the result of each + has to move to the heap.
    const std::string a(vrix_string::inlineCapacity / 2 + 10, 'a');
    const std::string b(vrix_string::inlineCapacity / 2 + 10, 'b');
    const vrix_string left(a.c_str());
    const vrix_string right(b.c_str());
    EXPECT_EQ(text(left + right), a + b);
    EXPECT_EQ(text(left + b.c_str()), a + b);
    EXPECT_EQ(text(a.c_str() + right), a + b);

    vrix_string grown(a.c_str());
    for (int i = 0; i < 10; ++i) {
        grown += right;
    }
    EXPECT_EQ(grown.length(), a.size() + 10 * b.size());
    // Only the last piece is compared: it starts after a and nine copies of b. It would be damaged
    // or misplaced if one of the repeated growths lost the end of the text.
    EXPECT_EQ(text(grown).substr(a.size() + 9 * b.size()), b);
}

// Pieces of every short length, joined at every place in the value: each character must land
// where it belongs, whatever the lengths (distinct characters show a misplaced one).
TEST(VrixStringConcatenation, EveryShortLengthAtEveryOffset) {
    const std::string characters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::size_t leftLength = 0; leftLength <= 40; ++leftLength) {
        // The left piece comes from the end of the 62 characters and the right one from the start,
        // so no character repeats until the two lengths add up to more than 62. For length 0 the
        // start equals size(), which substr accepts and answers with an empty text.
        const std::string left = characters.substr(characters.size() - leftLength);
        for (std::size_t rightLength = 0; rightLength <= 40; ++rightLength) {
            const std::string right = characters.substr(0, rightLength);
            const std::string expected = left + right;
            const vrix_string leftValue(left.c_str());
            const vrix_string rightValue(right.c_str());

            vrix_string appended(leftValue);
            appended += rightValue;
            // ASSERT ends the test at the first wrong pair; the loops try 41 times 41 pairs, and
            // one fault could otherwise fail many of them.
            ASSERT_EQ(text(appended), expected) << leftLength << " + " << rightLength;
            ASSERT_EQ(appended.length(), expected.size());
            ASSERT_EQ(text(leftValue + rightValue), expected) << leftLength << " + " << rightLength;
            ASSERT_EQ(text(leftValue + right.c_str()), expected) << leftLength << " + " << rightLength;
            ASSERT_EQ(text(left.c_str() + rightValue), expected) << leftLength << " + " << rightLength;
            const vrix_string copy(appended);
            ASSERT_EQ(text(copy), expected);
        }
    }
}

// `a += a` reads the text it is appending to: it must append the text as it was before.
TEST(VrixStringConcatenation, AppendingAValueToItself) {
    for (const std::string& source : {std::string("ab"), std::string(40, 'm'), std::string(90, 'h')}) {
        vrix_string value(source.c_str());
        // Source and destination are one object, so its length must be taken before it changes,
        // and if growth moves the text to another block, the characters must be read before the
        // old one goes.
        value += value;
        EXPECT_EQ(text(value), source + source);
        // The second round starts from the doubled text: 90 characters become 180 and then 360, so
        // appending to itself is also tried on a value that has already grown.
        value += value;
        EXPECT_EQ(text(value), source + source + source + source);
    }
}

}  // namespace
