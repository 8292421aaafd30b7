// The dotted-command record: name, parts and value cut from "name.part.part=value", and the
// 32-part limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dottedCommandRecord.h"

namespace {

// "n.1.2...count" followed by `tail`.
std::string dotted(int count, const std::string& tail) {
    // For example, dotted(2, "=v") gives "n.1.2=v". The part numbers make a part cut at the wrong
    // place easy to spot.
    std::string text = "n";
    for (int i = 1; i <= count; ++i) text += "." + std::to_string(i);
    return text + tail;
}

// Both ends are included: numbers(1, 3) gives "1", "2", "3".
std::vector<std::string> numbers(int from, int to) {
    std::vector<std::string> result;
    for (int i = from; i <= to; ++i) result.push_back(std::to_string(i));
    return result;
}

// Copies only the first `partCount` slots; the unused ones are checked separately by
// `expectOwnedTexts`.
std::vector<std::string> partsOf(const dottedCommandRecord& record) {
    return std::vector<std::string>(record.parts, record.parts + record.partCount);
}

// Every text pointer is either inside the record's own copy or the shared empty text.
void expectOwnedTexts(const dottedCommandRecord& record, const std::string& text) {
    // The upper bound includes the terminating zero, since an empty text such as the value of "a="
    // may point there. The shared text is tested first, so a record without a buffer can pass only
    // through it.
    const auto owned = [&](const char* p) {
        if (p == vrix_shared_empty_text) return true;
        return record.buffer != nullptr && p >= record.buffer &&
               p <= record.buffer + text.size();
    };
    EXPECT_TRUE(owned(record.name)) << "name";
    EXPECT_TRUE(owned(record.value)) << "value";
    for (int i = 0; i < dottedCommandRecord::maxParts; ++i) {
        EXPECT_TRUE(owned(record.parts[i])) << "part " << i;
        // Unused slots must hold the shared empty text itself, not null, so code that reads a part
        // beyond `partCount` gets an empty text.
        if (i >= record.partCount) {
            EXPECT_EQ(record.parts[i], vrix_shared_empty_text) << "unused part " << i;
        }
    }
}

TEST(DottedCommandRecord, CutsNamePartsAndValue) {
    // These straddle the limit. With 31 parts every one is cut and "=v" becomes the value. With 32
    // or more, the last slot takes the rest of the text uncut, equals sign included, so the final
    // part is "32=v" and the record has no value.
    const std::string many = dotted(31, "=v");
    const std::string full = dotted(32, "=v");
    const std::string longer = dotted(40, "=v.w");
    std::vector<std::string> first31 = numbers(1, 31);
    std::vector<std::string> fullParts = numbers(1, 31);
    fullParts.push_back("32=v");
    std::vector<std::string> longerParts = numbers(1, 31);
    longerParts.push_back("32.33.34.35.36.37.38.39.40=v.w");
    std::vector<std::string> noEqual = numbers(1, 31);
    noEqual.push_back("32.33");

    // The edge cases follow two rules. Each dot before the first equals sign opens a part, even an
    // empty one, so "a." has one part and "a" would have none. After that sign nothing is cut, so
    // "a=b.c" has the value "b.c".
    const struct {
        std::string text;
        std::string name;
        std::vector<std::string> parts;
        std::string value;
        bool hasValue;
    } cases[] = {
        {"index=3", "index", {}, "3", true},
        {"a.b.c=v", "a", {"b", "c"}, "v", true},
        {"a.b", "a", {"b"}, "", false},
        {"abc", "abc", {}, "", false},
        {"=x", "", {}, "x", true},
        {"a==b", "a", {}, "=b", true},
        {"a=b.c", "a", {}, "b.c", true},
        {"a=", "a", {}, "", true},
        {"a.", "a", {""}, "", false},
        {".a", "", {"a"}, "", false},
        {".", "", {""}, "", false},
        {"=", "", {}, "", true},
        {"a..b=", "a", {"", "b"}, "", true},
        {"press", "press", {}, "", false},
        {"text=it's a b", "text", {}, "it's a b", true},
        {many, "n", first31, "v", true},
        {full, "n", fullParts, "", false},
        {longer, "n", longerParts, "", false},
        {dotted(33, ""), "n", noEqual, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const dottedCommandRecord record(c.text.c_str());
        EXPECT_EQ(std::string(record.name), c.name);
        EXPECT_EQ(record.partCount, static_cast<int32_t>(c.parts.size()));
        EXPECT_EQ(partsOf(record), c.parts);
        EXPECT_EQ(std::string(record.value), c.value);
        // `hasValue` is what tells "a=" from "a": both read as an empty value, but only the first
        // has an equals sign.
        EXPECT_EQ(record.hasValue, c.hasValue ? 1 : 0);
        ASSERT_NE(record.buffer, nullptr);
        EXPECT_NE(record.buffer, c.text.c_str()) << "the record works on its own copy";
        expectOwnedTexts(record, c.text);
    }
}

TEST(DottedCommandRecord, NullOrEmptyTextGivesAnEmptyRecordWithoutBuffer) {
    const char* const texts[] = {nullptr, ""};
    for (const char* t : texts) {
        SCOPED_TRACE(t == nullptr ? "null" : "empty");
        const dottedCommandRecord record(t);
        // Pointers are compared, not characters: an empty record must use the shared text itself.
        EXPECT_EQ(record.name, vrix_shared_empty_text);
        EXPECT_EQ(record.value, vrix_shared_empty_text);
        EXPECT_EQ(record.partCount, 0);
        EXPECT_EQ(record.hasValue, 0);
        EXPECT_EQ(record.buffer, nullptr);
        for (const char* part : record.parts) EXPECT_EQ(part, vrix_shared_empty_text);
    }
    // Every empty field points at this one text, so a write through any of them would show up in
    // all records.
    EXPECT_EQ(vrix_shared_empty_text[0], '\0');
}

// Cut in place, a record reads as the copying one does, owns nothing and points into the
// text it was given, and no further than its end.
TEST(DottedCommandRecord, CutInPlaceReadsAsTheCopyAndPointsIntoTheText) {
    // The same shapes as the copying test, the part limit included. The empty text is here too: it
    // is not null, yet it must give the same empty record.
    const std::string texts[] = {"index=3", "a.b.c=v", "a.b", "abc", "=x", "a==b", "a=b.c", "a.", ".",
                                 "=", "a..b=", "press", "", dotted(31, "=v"), dotted(32, "=v"),
                                 dotted(40, "=v.w"), dotted(33, "")};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const dottedCommandRecord copied(text.c_str());
        // Cutting in place writes into the text, so each case gets a writable, terminated copy. It
        // is declared before the record, which points into it and must not outlive it.
        std::vector<char> own(text.begin(), text.end());
        own.push_back('\0');
        const dottedCommandRecord cut(own.data(), dottedCommandRecord::inPlace{});
        // A null buffer here means that the record owns no copy, not that it is empty, so code
        // cannot use this field to test for content.
        EXPECT_EQ(cut.buffer, nullptr);
        EXPECT_EQ(std::string(cut.name), std::string(copied.name));
        EXPECT_EQ(partsOf(cut), partsOf(copied));
        EXPECT_EQ(std::string(cut.value), std::string(copied.value));
        EXPECT_EQ(cut.hasValue, copied.hasValue);
        const auto inText = [&](const char* p) {
            return p == vrix_shared_empty_text || (p >= own.data() && p <= own.data() + text.size());
        };
        EXPECT_TRUE(inText(cut.name)) << "name";
        EXPECT_TRUE(inText(cut.value)) << "value";
        for (int i = 0; i < dottedCommandRecord::maxParts; ++i) {
            EXPECT_TRUE(inText(cut.parts[i])) << "part " << i;
            if (i >= cut.partCount) {
                EXPECT_EQ(cut.parts[i], vrix_shared_empty_text) << "unused part " << i;
            }
        }
    }
    // Null is accepted in this mode too and reads as an empty record.
    const dottedCommandRecord none(nullptr, dottedCommandRecord::inPlace{});
    EXPECT_EQ(none.name, vrix_shared_empty_text);
    EXPECT_EQ(none.partCount, 0);
    EXPECT_EQ(none.buffer, nullptr);
}

TEST(DottedCommandRecord, TheTextItWasBuiltFromIsLeftAlone) {
    // An array rather than a literal, because the test overwrites its first character further
    // down.
    char text[] = "a.b=c.d";
    const dottedCommandRecord record(text);
    EXPECT_STREQ(text, "a.b=c.d");
    text[0] = 'X';  // the record does not point into it
    EXPECT_STREQ(record.name, "a");
    EXPECT_STREQ(record.value, "c.d");
}

}  // namespace
