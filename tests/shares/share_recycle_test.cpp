// Recycle bins: paths inside them (at a share's root and in the users'
// homes of the home share), the switches of shares and the upgrade of the
// old global switch.
#include <string>

#include "shares_fixture.h"
#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

using namespace vemo::test;
using namespace shares_test;

static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

const std::string kVol = "/volumeUSB1/usbshare";

int StatusOf(const char *szName)
{
    VEMOSHARE *p = nullptr;
    int status = VEMOShareGet(szName, &p) == 0 ? p->status : -1;
    VEMOShareFree(p);
    return status;
}

std::string Info(const char *szKey)
{
    char szValue[32] = "";
    return VLIBCFileGetKeyValue(VLIBC_INFO_CONF, szKey, szValue, sizeof szValue, 0) > 0 ? szValue : "<absent>";
}

class ShareRecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        MountTmpfs(kVol, 4 << 20, "/dev/sdq1");
        WriteAccounts();
        MakeDirs(kVol + "/docs");
        MakeDirs(kVol + "/music");
        WriteSmbConf(Section("docs", kVol + "/docs") + Section("music", kVol + "/music"));
    }
};

}  // namespace

TEST_F(ShareRecycle, UpgradeOfTheOldSwitch)
{
    struct {
        const char *value;
        int bit;
        const char *home;
    } cases[] = {
        {"YES", VEMO_SHARE_STATUS_RECYCLE_BIN, "yes"},
        {"no", 0, "<absent>"},
    };
    for (const auto &c : cases) {
        WriteFile(VLIBC_INFO_CONF, std::string("cifs_recycle_bin_enabled=\"") + c.value + "\"\n");
        WriteSmbConf(Section("docs", kVol + "/docs") + Section("music", kVol + "/music"));
        Touch(VEMO_SHARE_SMB_CONF, 30);
        ASSERT_EQ(VEMOShareRecycleBinConfUpgrade(), 0) << c.value;
        EXPECT_EQ(StatusOf("docs") & VEMO_SHARE_STATUS_RECYCLE_BIN, c.bit) << c.value;
        EXPECT_EQ(StatusOf("music") & VEMO_SHARE_STATUS_RECYCLE_BIN, c.bit) << c.value;
        EXPECT_EQ(Info("enable_homeshare_recyclebin"), c.home) << c.value;
        EXPECT_EQ(Info("cifs_recycle_bin_enabled"), "<absent>") << c.value;
    }
}

TEST_F(ShareRecycle, SwitchesOfAShareAndOfTheHomeShare)
{
    ASSERT_EQ(VEMOShareRecycleStatusSet("HOME", 1), 0);
    EXPECT_EQ(Info("enable_homeshare_recyclebin"), "yes");
    ASSERT_EQ(VEMOShareRecycleStatusSet("home", 0), 0);
    EXPECT_EQ(Info("enable_homeshare_recyclebin"), "no");

    ASSERT_EQ(VEMOShareRecycleStatusSet("DOCS", 1), 0);
    EXPECT_EQ(StatusOf("docs") & VEMO_SHARE_STATUS_RECYCLE_BIN, VEMO_SHARE_STATUS_RECYCLE_BIN);
    ASSERT_EQ(VEMOShareRecycleAdminOnlySet("docs", 1), 0);
    EXPECT_EQ(StatusOf("docs") & VEMO_SHARE_STATUS_RECYCLE_BIN_ADMIN, VEMO_SHARE_STATUS_RECYCLE_BIN_ADMIN);

    // Unchanged: nothing is written.
    const ino_t conf = Inode(VEMO_SHARE_SMB_CONF);
    ASSERT_EQ(VEMOShareRecycleAdminOnlySet("docs", 1), 0);
    EXPECT_EQ(Inode(VEMO_SHARE_SMB_CONF), conf);
    EXPECT_EQ(VEMOShareRecycleAdminOnlySet("home", 1), 0);

    ASSERT_EQ(VEMOShareRecycleAdminOnlySet("docs", 7), 0);
    EXPECT_EQ(StatusOf("docs") & VEMO_SHARE_STATUS_RECYCLE_BIN_ADMIN, 0);
    ASSERT_EQ(VEMOShareRecycleStatusSet("docs", 2), 0);
    EXPECT_EQ(StatusOf("docs") & VEMO_SHARE_STATUS_RECYCLE_BIN, 0);

    EXPECT_EQ(VEMOShareRecycleStatusSet("nosuch", 1), -1);
    EXPECT_EQ(VEMOShareRecycleStatusSet(nullptr, 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(RecyclePaths, PathsInRecycleBins)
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
