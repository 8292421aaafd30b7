// Short texts stay inside the value: building the command texts a script sends makes no heap
// allocation. This binary replaces the global allocation functions to count them; the string
// library, a shared library of its own, allocates through them as well.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "vrix_string.h"

namespace {

std::atomic<long> allocations{0};

void* countedAllocation(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAllocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAllocation(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

std::string text(const vrix_string& value) { return static_cast<const char*>(value); }

// Counts the allocations that `work` makes.
template <typename Work>
long allocationsOf(Work work) {
    const long before = allocations.load();
    work();
    return allocations.load() - before;
}

TEST(VrixStringAllocation, TheCountingAllocatorSeesTheLibrary) {
    // Guards the tests below: were the library's allocations not counted, they would pass
    // for nothing.
    const std::string longText(200, 'x');
    std::string result;
    const long counted = allocationsOf([&] {
        const vrix_string value(longText.c_str());
        result = text(value.length() == 200 ? vrix_string("long") : vrix_string("wrong"));
    });
    EXPECT_EQ(result, "long");
    EXPECT_GE(counted, 1);
}

TEST(VrixStringAllocation, ShortTextsMakeNoHeapAllocation) {
    // The results live outside the counted work, so that checking them is not counted.
    vrix_string assigned;
    vrix_string byArg;
    vrix_string byConcatenation;
    vrix_string diagnostic;
    vrix_string left;
    vrix_string right;
    vrix_string name;
    vrix_string pair;
    int32_t number = 0;
    bool isPanelOne = false;

    const long counted = allocationsOf([&] {
        const vrix_string panel("1");
        const vrix_string control("Destinations");
        vrix_string copy(control);
        assigned = copy;
        assigned = "statesheet=QX_TakeHigh";
        const vrix_string& same = assigned;
        assigned = same;
        assigned += panel;
        assigned += assigned;

        // A crosspoint command built both ways.
        byArg = vrix_string("RC %1 %2 %3 ',%4' %5")
                    .arg(2, 0, 0, 10)
                    .arg(17, 0, 0, 10)
                    .arg(INT32_MIN, 0, 0, 10)
                    .arg(control)
                    .arg(panel);
        byConcatenation = "TP " + panel + " " + control + " " + vrix_string(64, 0, 0, 10) + "," + vrix_string("x");

        // A diagnostic line: nine fills, all kept inside the value, and a copy of it.
        const vrix_string line = vrix_string("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                                     .arg(panel)
                                     .arg(control)
                                     .arg(panel)
                                     .arg(control)
                                     .arg(panel)
                                     .arg(control)
                                     .arg(panel)
                                     .arg(control)
                                     .arg(panel);
        diagnostic = line;

        vrix_string("12,34").split(',', left, right);
        pair = "video=3";
        pair.split('=', name, pair);
        number = right.toInt();
        isPanelOne = panel == 1;
    });
    EXPECT_EQ(counted, 0);

    EXPECT_EQ(text(assigned), "statesheet=QX_TakeHigh1statesheet=QX_TakeHigh1");
    EXPECT_EQ(text(byArg), "RC 2 17 -2147483648 ',Destinations' 1");
    EXPECT_EQ(text(byConcatenation), "TP 1 Destinations 64,x");
    EXPECT_EQ(text(diagnostic), "1 Destinations 1 Destinations 1 Destinations 1 Destinations 1");
    EXPECT_EQ(text(left), "12");
    EXPECT_EQ(text(right), "34");
    EXPECT_EQ(text(name), "video");
    EXPECT_EQ(text(pair), "3");
    EXPECT_EQ(number, 34);
    EXPECT_TRUE(isPanelOne);
}

TEST(VrixStringAllocation, TextsUpToTheInlineCapacityStayInside) {
    const std::string limit(vrix_string::inlineCapacity, 'c');
    const long counted = allocationsOf([&] {
        vrix_string value(limit.c_str());
        vrix_string copy(value);
        copy = value + "";
    });
    EXPECT_EQ(counted, 0);

    const std::string over(vrix_string::inlineCapacity + 1, 'c');
    EXPECT_EQ(allocationsOf([&] { const vrix_string value(over.c_str()); }), 1);
}

// A command that carries a name of 80 characters, built as the scripts build theirs: one value
// grown with +=, or a format filled with arg. Neither needs a heap block.
TEST(VrixStringAllocation, CommandsWithEightyCharacterNamesStayInside) {
    const std::string longName(80, 'n');
    vrix_string appended;
    vrix_string filled;
    const long counted = allocationsOf([&] {
        const vrix_string name(longName.c_str());
        const vrix_string property("text");
        const vrix_string panel("1");
        const vrix_string control("NewAudTallyNo");
        vrix_string text("TP '");
        text += property;
        text += "=";
        text += name;
        text += "' '";
        text += panel;
        text += "' '";
        text += control;
        text += "'";
        appended = text;
        filled = vrix_string("SD '%1' %2 %3").arg(name).arg(-2147483647 - 1, 0, 0, 10).arg(control);
    });
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(text(appended), "TP 'text=" + longName + "' '1' 'NewAudTallyNo'");
    EXPECT_EQ(text(filled), "SD '" + longName + "' -2147483648 NewAudTallyNo");
}

TEST(VrixStringAllocation, LongTextsGoToTheHeap) {
    const std::string longText(200, 'y');
    const long constructed = allocationsOf([&] { const vrix_string value(longText.c_str()); });
    EXPECT_EQ(constructed, 1);

    const vrix_string value(longText.c_str());
    const long copied = allocationsOf([&] { const vrix_string copy(value); });
    EXPECT_EQ(copied, 1);
}

}  // namespace
