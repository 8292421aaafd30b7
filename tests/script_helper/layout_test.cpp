// The record layouts of the interface. On the 32-bit build the headers' compile-time checks
// hold every offset; this test states the sizes the host relies on where they apply.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>

#include "decodeVRIXString.h"
#include "dottedCommandRecord.h"
#include "host_records.h"

namespace {

TEST(RecordLayout, ThirtyTwoBitRecordsHaveTheirFixedSizes) {
    // Printed before the skip, so a build with wider pointers still shows its sizes in the log.
    std::printf("sizeof(void*) = %zu, sizeof(dottedCommandRecord) = %zu, "
                "sizeof(controlEventRecord) = %zu, offsetof(routerReportRecord, text) = %zu\n",
                sizeof(void*), sizeof(dottedCommandRecord), sizeof(controlEventRecord),
                offsetof(routerReportRecord, text));
    if (sizeof(void*) != 4) GTEST_SKIP() << "the fixed layout is that of the 32-bit interface";
    // With 4-byte pointers, the name takes 4 bytes and the 32 parts take 128, which puts `value`
    // at 132. Two 4-byte numbers follow at 136 and 140, then the buffer pointer at 144, ending at
    // 148.
    EXPECT_EQ(sizeof(dottedCommandRecord), 148u);
    EXPECT_EQ(offsetof(dottedCommandRecord, value), 132u);
    EXPECT_EQ(offsetof(dottedCommandRecord, partCount), 136u);
    EXPECT_EQ(offsetof(dottedCommandRecord, hasValue), 140u);
    EXPECT_EQ(offsetof(dottedCommandRecord, buffer), 144u);
    EXPECT_EQ(sizeof(controlEventRecord), 20u);
    EXPECT_EQ(offsetof(controlEventRecord, command), 16u);
    EXPECT_EQ(offsetof(routerReportRecord, text), 16u);
}

// Holds for any pointer size: positions that depend on it are given through sizeof or as an order,
// and plain numbers are used only for fields whose offset does not change with it.
TEST(RecordLayout, FieldsKeepTheirWireOrderOnEveryBuild) {
    EXPECT_EQ(offsetof(dottedCommandRecord, name), 0u);
    EXPECT_EQ(offsetof(dottedCommandRecord, parts), sizeof(void*));
    EXPECT_LT(offsetof(dottedCommandRecord, value), offsetof(dottedCommandRecord, partCount));
    EXPECT_LT(offsetof(dottedCommandRecord, hasValue), offsetof(dottedCommandRecord, buffer));
    EXPECT_EQ(offsetof(routerReportRecord, index), 8u);
    EXPECT_EQ(offsetof(routerReportRecord, value), 12u);
    EXPECT_EQ(offsetof(controlEventRecord, panel), 8u);
}

}  // namespace
