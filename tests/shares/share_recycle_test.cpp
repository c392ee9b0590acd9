// Paths inside recycle bins: at a share's root, and in the users' homes of
// the home share.
#include <string>

#include "shares_fixture.h"
#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace shares_test;

static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

TEST(ShareRecycle, PathsInRecycleBins)
{
    WriteAccounts();
    WriteSmbConf(Section("photo", "/volume1/photo") + Section("homes", "/volume1/homes") +
                 Section("homework", "/volume1/homework"));
    struct {
        const char *path;
        int expected;
    } cases[] = {
        {"/volume1/photo/#recycle/a.jpg", 1},
        {"/volume1/photo/#recycle", 1},
        {"/volume1/photo/#recycled", 0},
        {"/volume1/photo/x/#recycle", 0},
        {"/volume1/photo", 0},
        {"/volume1/homes/alice/#recycle", 1},
        {"/volume1/homes/alice/#recycle/x", 1},
        {"/volume1/homes/alice/sub/#recycle", 0},
        {"/volume1/homes/@DH-DOMAIN/12/bob/#recycle/x", 1},
        {"/volume1/homes/@DH-DOMAIN/12/bob/#recyclex", 0},
        {"/volume1/homes/#recycle", 1},
        // Only the home share has bins in its users' folders.
        {"/volume1/homework/alice/#recycle", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(VEMOShareIsShareRecycle(c.path), c.expected) << c.path;

    for (const char *bad : {"volume1/photo/#recycle", "", "/volume9/none/#recycle"}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOShareIsShareRecycle(bad), 0) << bad;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER) << bad;
    }
    EXPECT_EQ(VEMOShareIsShareRecycle(nullptr), 0);
}
