// The plug-in result record: growth, codes, the plug-in flag and argument
// checks.
#include <stdint.h>

#include "testkit.h"
#include "vlibc_error.h"
#include "vlibc_mresult.h"

using namespace vemo::test;

// Init hands back the same record while the items fit its block and may return another once they
// don't, so callers must carry on with the returned pointer. The block never shrinks here, while
// nItems follows each Init.
TEST(MResult, NewRecordAndGrowth)
{
    MResult *r = VLIBCMResultAlloc();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nItems, 0u);
    EXPECT_EQ(r->cbAlloc, 80);
    EXPECT_EQ(VLIBCMResultPluginSuccess(r), 1);
    VLIBCErrorStateSetCode(0);
    // With no items the answer is null but the error code stays 0; a null record also gets null,
    // but with VLIBERR_BAD_PARAMETER.
    EXPECT_EQ(VLIBCMResultCoreErrorsGet(r), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0);

    MResult *same = VLIBCMResultInit(r, 16, 0x2000);
    ASSERT_EQ(same, r);  // 16 items fit the new block
    EXPECT_EQ(r->cbAlloc, 80);

    // One item more than the 80 bytes hold: 4 * 17 + 16 = 84 is cut to 80, and adding 8 gives 88.
    r = VLIBCMResultInit(r, 17, 0x1400);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->cbAlloc, 88);
    EXPECT_EQ(r->nItems, 17u);
    int *codes = VLIBCMResultCoreErrorsGet(r);
    ASSERT_NE(codes, nullptr);
    for (unsigned i = 0; i < 17; i++) EXPECT_EQ(codes[i], 0x1400) << i;
    EXPECT_EQ(VLIBCMResultInit(r, 17, 0), r);
    EXPECT_EQ(r->cbAlloc, 88);

    r = VLIBCMResultInit(r, 1000, 7);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->cbAlloc, 4024);  // (4 * 1000 + 16) & ~7, + 8
    EXPECT_EQ(VLIBCMResultCoreErrorsGet(r)[999], 7);
    // Fewer items later keep the larger block.
    EXPECT_EQ(VLIBCMResultInit(r, 2, 0), r);
    EXPECT_EQ(r->cbAlloc, 4024);
    EXPECT_EQ(r->nItems, 2u);
    VLIBCMResultFree(r);
    VLIBCMResultFree(nullptr);
}

TEST(MResult, CodesAndPluginError)
{
    MResult *r = VLIBCMResultInit(VLIBCMResultAlloc(), 3, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(VLIBCMResultSetCoreError(r, 2, 0x1400), 0);
    EXPECT_EQ(VLIBCMResultCoreErrorsGet(r)[2], 0x1400);
    EXPECT_EQ(VLIBCMResultCoreErrorsGet(r)[1], 0);

    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    // Three items have indexes 0 to 2, so 3 is the first one refused, and the log line quotes it.
    EXPECT_EQ(VLIBCMResultSetCoreError(r, 3, 0x1400), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_TRUE(log.Contains("Invaild Argument (idx < pMResult->nItems)=[3]")) << log.Joined();

    EXPECT_EQ(VLIBCMResultSetPluginError(r), 0);
    EXPECT_EQ(VLIBCMResultPluginSuccess(r), 0);
    // Asked twice because reading the flag must not reset it; the Init that follows does.
    EXPECT_EQ(VLIBCMResultPluginSuccess(r), 0);
    r = VLIBCMResultInit(r, 1, 0);
    EXPECT_EQ(VLIBCMResultPluginSuccess(r), 1);
    VLIBCMResultFree(r);
}

TEST(MResult, FailedGrowthLeavesTheCallersBlockValid)
{
    MResult *r = VLIBCMResultInit(VLIBCMResultAlloc(), 5, 0x0900);
    ASSERT_NE(r, nullptr);
    VLIBCErrorStateSetCode(0);
    // The result is compared and not assigned to r: after a failed growth the old block still
    // belongs to the caller, who goes on using it and has to free it.
    EXPECT_EQ(VLIBCMResultExpand(r, SIZE_MAX / 2), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OUT_OF_MEMORY);
    // Counts whose size passes 4 GiB (or wraps a 32-bit size_t) are refused.
    for (unsigned int n : {0x3FFFFFFCu, 0x3FFFFFFFu, 0x40000000u, 0xFFFFFFFFu}) {
        VLIBCErrorStateSetCode(0);
        // The smallest of these counts needs 4 * 0x3FFFFFFC + 16 = 0x100000000 bytes, which would
        // be 0 in 32 bits; for 0x40000000 the multiplication alone already wraps.
        EXPECT_EQ(VLIBCMResultInit(r, n, 0), nullptr) << std::hex << n;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OUT_OF_MEMORY) << std::hex << n;
    }
    // Still the caller's, unchanged.
    EXPECT_EQ(r->nItems, 5u);
    EXPECT_EQ(r->cbAlloc, 80);
    EXPECT_EQ(VLIBCMResultCoreErrorsGet(r)[4], 0x0900);
    EXPECT_EQ(VLIBCMResultSetCoreError(r, 4, 0), 0);
    // A need within the block changes nothing.
    EXPECT_EQ(VLIBCMResultExpand(r, 40), r);
    EXPECT_EQ(r->cbAlloc, 80);
    VLIBCMResultFree(r);
}

TEST(MResult, NullRecord)
{
    SyslogCapture log;
    struct Case {
        const char *op;
        std::function<bool()> fails;
    } cases[] = {
        {"Init", [] { return VLIBCMResultInit(nullptr, 1, 0) == nullptr; }},
        {"Expand", [] { return VLIBCMResultExpand(nullptr, 100) == nullptr; }},
        {"CoreErrorsGet", [] { return VLIBCMResultCoreErrorsGet(nullptr) == nullptr; }},
        {"SetCoreError", [] { return VLIBCMResultSetCoreError(nullptr, 0, 1) == -1; }},
        {"SetPluginError", [] { return VLIBCMResultSetPluginError(nullptr) == -1; }},
        {"PluginSuccess", [] { return VLIBCMResultPluginSuccess(nullptr) == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        // Drops the previous case's message, which would otherwise satisfy the log check below.
        log.Clear();
        VLIBCErrorStateSetCode(0);
        EXPECT_TRUE(c.fails());
        // PluginSuccess answers 0 for a null record just as it does after a plug-in error, so only
        // the error code tells the two apart.
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
        EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != pMResult)=[0]")) << log.Joined();
    }
}
