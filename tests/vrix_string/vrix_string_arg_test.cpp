// vrix_string::arg: call k of a chain fills %k, every occurrence at once (a call whose number is
// absent changes nothing), and text that an earlier arg put in is never searched again.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "vrix_string.h"

namespace {

std::string text(const vrix_string& value) { return static_cast<const char*>(value); }

// One argument: a text, or an integer given as the scripts give it (fill 0, width 0, base 10).
using argument = std::variant<std::string, int32_t>;

// The arguments "#1" to "#count", then `rest`: a format with high numbers needs that many calls.
std::vector<argument> numbered(int count, const std::vector<argument>& rest = {}) {
    std::vector<argument> arguments;
    for (int i = 1; i <= count; ++i) arguments.emplace_back("#" + std::to_string(i));
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    return arguments;
}

// The nine arguments of a diagnostic line.
const std::vector<argument> aToI = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};

vrix_string fillAll(const char* format, const std::vector<argument>& arguments) {
    vrix_string result(format);
    for (const argument& a : arguments) {
        if (const std::string* t = std::get_if<std::string>(&a)) {
            result = result.arg(vrix_string(t->c_str()));
        } else {
            result = result.arg(std::get<int32_t>(a), 0, 0, 10);
        }
    }
    return result;
}

std::string describe(const char* format, const std::vector<argument>& arguments) {
    std::string out = std::string("'") + format + "'";
    for (const argument& a : arguments) {
        if (const std::string* t = std::get_if<std::string>(&a)) {
            out += ".arg('" + *t + "')";
        } else {
            out += ".arg(" + std::to_string(std::get<int32_t>(a)) + ")";
        }
    }
    return out;
}

TEST(VrixStringArg, FillsPlaceholdersInOrder) {
    const struct {
        const char* format;
        std::vector<argument> arguments;
        const char* expected;
    } cases[] = {
        // Order and repetition.
        {"%1", {"a"}, "a"},
        {"%1 %2", {"a", "b"}, "a b"},
        {"%2 %1", {"a", "b"}, "b a"},
        {"%1-%1", {"x"}, "x-x"},
        {"%2 %1 %2", {"one", "two"}, "two one two"},
        {"%1%2%3", {"a", "b", "c"}, "abc"},
        {"%3 %1 %2", {"a", "b", "c"}, "c a b"},
        {"%2%2 %1%2", {"a", "b"}, "bb ab"},
        // Gaps: call k fills %k whatever else the text holds, and a call whose number is
        // absent changes nothing.
        {"[%2]", aToI, "[b]"},
        {"%9-%1", aToI, "i-a"},
        {"%1 %3 %9", aToI, "a c i"},
        {"%3 %7", {"low", "high"}, "%3 %7"},
        {"%3 %7", {"a", "b", "c", "d", "e", "f", "g"}, "c g"},
        {"%2", {"a"}, "%2"},
        {"%10 %9", numbered(10), "#10 #9"},
        {"%12", numbered(12), "#12"},
        {"%12", numbered(11), "%12"},
        {"%99 %1", {"a", "b"}, "%99 a"},
        {"%99 %1", numbered(99), "#99 #1"},
        // What is not a placeholder.
        {"%0 %1", {"a"}, "%0 a"},
        {"100% %1", {"a"}, "100% a"},
        {"%", {"a"}, "%"},
        {"%%1", {"a"}, "%a"},
        {"%a", {"x"}, "%a"},
        {"%100", numbered(10), "#100"},
        // No placeholder left: the text comes back unchanged.
        {"none", {"a"}, "none"},
        {"", {"a"}, ""},
        {"%1 %2", {"a", "b", "c", "d"}, "a b"},
        // Empty arguments.
        {"[%1][%2]", {"", "b"}, "[][b]"},
        // Integers and texts mixed, as a crosspoint command is built.
        {"RC %1 %2 %3 ',%4' %5", {int32_t{1}, int32_t{12}, int32_t{3}, "Cam 1", int32_t{-7}},
         "RC 1 12 3 ',Cam 1' -7"},
        {"%1", {INT32_MIN}, "-2147483648"},
        {"%1 %2", {INT32_MAX, int32_t{0}}, "2147483647 0"},
        // A diagnostic line passes nine arguments whatever its format holds.
        {"%1 %2 %3 %4 %5 %6 %7 %8 %9", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, "a b c d e f g h i"},
        {"only %1", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, "only a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(fillAll(c.format, c.arguments)), c.expected) << describe(c.format, c.arguments);
    }
}

// Text put in by arg is never searched for placeholders again, nor can it join the text beside
// it into one: a '%' on one side of a seam and a digit on the other are not a placeholder.
TEST(VrixStringArg, NeverRescansFilledText) {
    const struct {
        const char* format;
        std::vector<argument> arguments;
        const char* expected;
    } cases[] = {
        {"%1 %2", {"%2", "b"}, "%2 b"},
        {"%1 %2", {"%1", "b"}, "%1 b"},
        {"%1", {"%1", "again"}, "%1"},
        {"%1 %2 %3", {"%3", "%2", "c"}, "%3 %2 c"},
        {"name=%1 id=%2", {"%2%1", int32_t{9}}, "name=%2%1 id=9"},
        // A filled digit after an original '%': call 5 finds no %5.
        {"%%1", {"5", "b", "c", "d", "z"}, "%5"},
        // A filled '%' before original digits: call 12 finds no %12.
        {"%1012", numbered(9, {"%", "#11", "z"}), "%12"},
        // An empty fill between an original '%' and original digits.
        {"%%1012", numbered(9, {"", "#11", "z"}), "%12"},
        // An original placeholder whose second digit would come from a fill stays %3.
        {"%3%1", {"4", "b", "x"}, "x4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(fillAll(c.format, c.arguments)), c.expected) << describe(c.format, c.arguments);
    }
}

// More open placeholders, and more fills, than the value keeps inside itself must still be
// remembered, in copies too.
TEST(VrixStringArg, RemembersManyFills) {
    vrix_string format("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12");
    for (int i = 0; i < 12; ++i) {
        format = format.arg(vrix_string("%12"));
    }
    EXPECT_EQ(text(format), "%12 %12 %12 %12 %12 %12 %12 %12 %12 %12 %12 %12");

    vrix_string repeated("%1,%1,%1,%1,%1,%1,%1,%1,%1,%1,%1,%1 %2");
    repeated = repeated.arg(vrix_string("%2")).arg(vrix_string("end"));
    EXPECT_EQ(text(repeated), "%2,%2,%2,%2,%2,%2,%2,%2,%2,%2,%2,%2 end");
}

TEST(VrixStringArg, LeavesTheFormatUnchanged) {
    const vrix_string format("%1 and %2");
    const vrix_string once = format.arg(vrix_string("a"));
    const vrix_string twice = once.arg(7, 0, 0, 10);
    EXPECT_EQ(text(format), "%1 and %2");
    EXPECT_EQ(text(once), "a and %2");
    EXPECT_EQ(text(twice), "a and 7");

    vrix_string self("%1%2");
    self = self.arg(self);
    EXPECT_EQ(text(self), "%1%2%2");
    self = self.arg(vrix_string("x"));
    EXPECT_EQ(text(self), "%1%2x");
}

// The record of what arg put in, and how many calls made it, goes with copies; any other change
// drops it: the text is then plain text again, and its next arg is a first call.
TEST(VrixStringArg, FillsTravelWithCopiesAndGoWithOtherChanges) {
    const vrix_string filled = vrix_string("%1 %2").arg(vrix_string("%2"));

    const vrix_string copied(filled);
    EXPECT_EQ(text(copied.arg(vrix_string("x"))), "%2 x");
    vrix_string assigned;
    assigned = filled;
    EXPECT_EQ(text(assigned.arg(vrix_string("x"))), "%2 x");

    // A first call fills %1, which the plain text no longer holds; the second fills both %2.
    vrix_string appended(filled);
    appended += vrix_string("");
    EXPECT_EQ(text(appended.arg(vrix_string("x"))), "%2 %2");
    EXPECT_EQ(text(appended.arg(vrix_string("-")).arg(vrix_string("x"))), "x x");

    vrix_string reassigned(filled);
    reassigned = static_cast<const char*>(filled);
    EXPECT_EQ(text(reassigned.arg(vrix_string("-")).arg(vrix_string("x"))), "x x");

    EXPECT_EQ(text((filled + "").arg(vrix_string("-")).arg(vrix_string("x"))), "x x");

    vrix_string left;
    vrix_string right;
    vrix_string("%1,%2").arg(vrix_string("%2")).split(',', left, right);
    EXPECT_EQ(text(left.arg(vrix_string("-")).arg(vrix_string("x"))), "x");
    EXPECT_EQ(text(right.arg(vrix_string("-")).arg(vrix_string("y"))), "y");

    // The count of calls goes with copies too: a copy of a first call's result goes on with %2.
    const vrix_string once = vrix_string("%2 %1").arg(vrix_string("a"));
    vrix_string copy;
    copy = once;
    EXPECT_EQ(text(copy.arg(vrix_string("b"))), "b a");
}

TEST(VrixStringArg, IntegerArgumentsTakeFillWidthAndBase) {
    EXPECT_EQ(text(vrix_string("[%1]").arg(255, '0', 6, 16)), "[0000ff]");
    EXPECT_EQ(text(vrix_string("[%1]").arg(-5, ' ', -4, 10)), "[-5  ]");
    EXPECT_EQ(text(vrix_string("[%1]").arg(5, 0, 3, 2)), "[101]");
}

TEST(VrixStringArg, LongTextsInAndOut) {
    const std::string longArgument(150, 'w');
    const vrix_string result =
        vrix_string("<%1|%2|%1>").arg(vrix_string(longArgument.c_str())).arg(vrix_string("%1"));
    EXPECT_EQ(text(result), "<" + longArgument + "|%1|" + longArgument + ">");

    const std::string longFormat = std::string(100, '-') + "%1" + std::string(100, '-');
    EXPECT_EQ(text(vrix_string(longFormat.c_str()).arg(vrix_string("x"))),
              std::string(100, '-') + "x" + std::string(100, '-'));
}

}  // namespace
