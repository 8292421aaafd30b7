// vrix_stringlist and vrix_stringlistIterator: items cut at a delimiter, walked in order and
// joined back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vrix_string.h"

namespace {

// The result is a std::string copy, so it stays usable after a temporary such as the one from
// toString is gone, and the checks compare characters rather than pointers.
std::string text(const vrix_string& value) { return static_cast<const char*>(value); }

// Walks the list with an explicit iterator and copies each item out, so later changes to the list
// do not alter a result already taken.
std::vector<std::string> items(vrix_stringlist& list) {
    std::vector<std::string> out;
    for (vrix_stringlistIterator it = list.begin(); it != list.end(); ++it) {
        out.push_back(text(*it));
    }
    return out;
}

// Each delimiter ends one item and starts another, so n delimiters give n + 1 items, empty ones
// included: "a,,b" has two commas and three items, "," gives two empty items. The empty text is
// the exception and gives none. Blanks around an item are kept.
const struct {
    const char* text;
    std::vector<std::string> items;
} listCases[] = {
    {"", {}},
    {"a", {"a"}},
    {"alm_1,alm_2,alm_3", {"alm_1", "alm_2", "alm_3"}},
    {"a,,b", {"a", "", "b"}},
    {"a,", {"a", ""}},
    {",a", {"", "a"}},
    {",", {"", ""}},
    {",,", {"", "", ""}},
    {" a , b ", {" a ", " b "}},
    {"x=1,y=2", {"x=1", "y=2"}},
};

TEST(VrixStringList, CutsTheItemsBetweenDelimiters) {
    for (const auto& c : listCases) {
        vrix_stringlist list(vrix_string(c.text), ',');
        EXPECT_EQ(items(list), c.items) << "list from '" << c.text << "'";
        EXPECT_EQ(list.count(), c.items.size()) << "list from '" << c.text << "'";
    }
}

TEST(VrixStringList, ToStringGivesTheTextBack) {
    for (const auto& c : listCases) {
        const vrix_stringlist list(vrix_string(c.text), ',');
        EXPECT_EQ(text(list.toString(',')), c.text) << "list from '" << c.text << "'";
    }
    // The delimiter for joining is independent of the one used for cutting, and the empty item
    // still gets its place between two semicolons.
    const vrix_stringlist list(vrix_string("a,b,,c"), ',');
    EXPECT_EQ(text(list.toString(';')), "a;b;;c");
}

TEST(VrixStringList, EmptyListHasNoItemAndNoText) {
    vrix_stringlist list;
    EXPECT_EQ(list.count(), 0u);
    EXPECT_FALSE(list.begin() != list.end());
    EXPECT_EQ(text(list.toString(',')), "");

    vrix_stringlist fromEmpty(vrix_string(""), ',');
    EXPECT_FALSE(fromEmpty.begin() != fromEmpty.end());
}

TEST(VrixStringList, ItemsCanBeChangedThroughTheIterator) {
    vrix_stringlist list(vrix_string("1,2,3"), ',');
    // The loop variable must be a reference to the stored item; a copy would leave the list at
    // "1,2,3".
    for (vrix_string& item : list) {
        item = "<" + item + ">";
    }
    EXPECT_EQ(text(list.toString(',')), "<1>,<2>,<3>");
}

TEST(VrixStringList, ItemsAreNotScannedAgain) {
    // An item cut from a text is plain text; the list does not treat "%1" in it specially.
    // Two calls fill %1 and then %2 of each item.
    vrix_stringlist list(vrix_string("%1,%2"), ',');
    std::vector<std::string> filled;
    for (vrix_string& item : list) {
        filled.push_back(text(item.arg(vrix_string("x")).arg(vrix_string("x"))));
    }
    EXPECT_EQ(filled, (std::vector<std::string>{"x", "x"}));
}

TEST(VrixStringList, CopiesAreDeep) {
    const std::string longItem(100, 'k');
    vrix_stringlist original(vrix_string(("a," + longItem).c_str()), ',');
    vrix_stringlist copy(original);
    vrix_stringlist assigned;
    assigned = original;

    *copy.begin() = "changed";
    *assigned.begin() = "other";
    // The first item was changed in both copies, so storage shared between any two of the three
    // lists would show "changed" or "other" in the wrong one.
    EXPECT_EQ(items(original), (std::vector<std::string>{"a", longItem}));
    EXPECT_EQ(items(copy), (std::vector<std::string>{"changed", longItem}));
    EXPECT_EQ(items(assigned), (std::vector<std::string>{"other", longItem}));

    // Going through a reference makes this a self-assignment; an operator that released its items
    // before copying them would lose them here.
    vrix_stringlist& same = original;
    original = same;
    EXPECT_EQ(items(original), (std::vector<std::string>{"a", longItem}));
}

TEST(VrixStringList, ManyLongItems) {
    std::string joined;
    std::vector<std::string> expected;
    // Item lengths run from 0 to 147 characters in steps of 3, and the letter starts again at 'a'
    // when i is 26. The first item is empty, so the joined text begins with a comma:
    // ",bbb,cccccc".
    for (int i = 0; i < 50; ++i) {
        expected.push_back(std::string(static_cast<size_t>(i) * 3, static_cast<char>('a' + i % 26)));
        joined += (i > 0 ? "," : "") + expected.back();
    }
    vrix_stringlist list(vrix_string(joined.c_str()), ',');
    EXPECT_EQ(items(list), expected);
    EXPECT_EQ(text(list.toString(',')), joined);
}

}  // namespace
