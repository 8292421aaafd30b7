// debugOut: the finished line reaches the debugger output byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_host.h"
#include "relay_test_support.h"

namespace vrix_test {
namespace {

std::vector<std::string> lineOf(const vrix_string& format, const vrix_string& a1 = "",
                                const vrix_string& a2 = "", const vrix_string& a3 = "",
                                const vrix_string& a4 = "", const vrix_string& a5 = "",
                                const vrix_string& a6 = "", const vrix_string& a7 = "",
                                const vrix_string& a8 = "", const vrix_string& a9 = "") {
    debug_line_catcher debug;
    relay_panel helper(nullptr, false);
    helper.debugOut(format, a1, a2, a3, a4, a5, a6, a7, a8, a9);
    return debug.lines;
}

using lines = std::vector<std::string>;

TEST(DebugOut, FillsNinePlaceholdersInOrder) {
    EXPECT_EQ(lineOf("%1|%2|%3|%4|%5|%6|%7|%8|%9", "a", "b", "c", "d", "e", "f", "g", "h", "i"),
              lines{"a|b|c|d|e|f|g|h|i"});
    EXPECT_EQ(lineOf("%1 and %2", "one", "two", "three"), lines{"one and two"});
    // Each argument goes to its own number wherever that sits in the format.
    EXPECT_EQ(lineOf("%3 %2 %1", "x", "y", "z"), lines{"z y x"});
}

// The k-th argument goes to %k also where the format skips numbers or repeats one.
TEST(DebugOut, GappedAndRepeatedFormatsTakeTheirOwnArguments) {
    const struct {
        const char* format;
        const char* line;
    } cases[] = {
        {"[%2]", "[b]"},
        {"%9-%1", "i-a"},
        {"%1 %3 %9", "a c i"},
        {"%5%5 %4", "ee d"},
        {"%8", "h"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lineOf(c.format, "a", "b", "c", "d", "e", "f", "g", "h", "i"), lines{c.line})
            << c.format;
    }
}

TEST(DebugOut, WritesTheTextUnchanged) {
    EXPECT_EQ(lineOf("no line end"), lines{"no line end"});
    EXPECT_EQ(lineOf(""), lines{""});
    EXPECT_EQ(lineOf("two\nlines\r\n"), lines{"two\nlines\r\n"});
    EXPECT_EQ(lineOf("\"%1\" (%2)", "quoted", "paren"), lines{"\"quoted\" (paren)"});
    EXPECT_EQ(lineOf("8-bit \xe9\xff"), lines{"8-bit \xe9\xff"});
    // A format without placeholders is written as it is, whatever the arguments.
    EXPECT_EQ(lineOf("100% done", "a", "b"), lines{"100% done"});
    const std::string longText(10000, 'L');
    EXPECT_EQ(lineOf("%1", longText.c_str()), lines{longText});
}

TEST(DebugOut, DoesNotSearchArgumentsForPlaceholders) {
    EXPECT_EQ(lineOf("%1-%2", "%2", "b"), lines{"%2-b"});
    EXPECT_EQ(lineOf("[%1]", "%1%1"), lines{"[%1%1]"});
}

TEST(DebugOut, SendsNothingToTheHost) {
    recording_host host;
    debug_line_catcher debug;
    {
        relay_panel helper(&host, false);
        helper.debugOut("x%1", "y", "", "", "", "", "", "", "", "");
        EXPECT_TRUE(host.commands().empty());
    }
    EXPECT_EQ(debug.lines, lines{"xy"});
    EXPECT_EQ(host.commands(), std::vector<std::string>{"AS"});
}

}  // namespace
}  // namespace vrix_test
