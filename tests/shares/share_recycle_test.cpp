// Recycle bins: paths inside them (at a share's root and in the users'
// homes of the home share), the switches of shares and the upgrade of the
// old global switch.
#include <map>
#include <string>
#include <vector>

#include "internal_volumes.h"
#include "shares_fixture.h"
#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_szlist.h"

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

namespace {

const char *const kPluginLog = "/tmp/share_set.log";

// What the upgrade leaves: the files it writes and the plug-ins' runs.
struct Outcome {
    int result = 0;
    std::string info, conf, map, records;
    std::map<std::string, std::vector<std::string>> runs;  // by share, in order
    std::vector<std::string> preOrder;                     // the shares of the pre runs
};

// A box of many shares on two volumes, external (the share map is written
// as well) or internal, one of them on a volume that is not there when
// `broken`, and a "share_set" plug-in that logs each run.
void ManySharesBox(bool external, bool broken)
{
    const std::string vol1 = external ? kVol : "/volume1", vol2 = external ? "/volumeUSB2/usbshare" : "/volume2";
    const std::string missing = external ? "/volumeUSB7/usbshare/" : "/volume7/";
    std::string conf = "[global]\n\tworkgroup=WG\n";
    for (int i = 0; i < 40; i++) {
        const std::string name = (i % 3 ? "share" : "Share") + std::to_string(i);
        const std::string path = broken && i == 17 ? missing + name : (i % 2 ? vol1 : vol2) + "/" + name;
        MakeDirs(path);
        conf += Section(name, path, i % 5 ? "" : "\tenable recycle bin=yes\n");
    }
    // Settings that name shares, which their changes follow: the anonymous
    // FTP root (in another case), both copy destinations; no default share.
    WriteFile(VLIBC_INFO_CONF,
              "cifs_recycle_bin_enabled=\"yes\"\nenable_homeshare_recyclebin=\"no\"\nftpanonymousroot=\"SHARE1\"\n"
              "usbcopyfolder=\"share8\"\nsdcopyfolder=\"Share9\"\n");
    WriteSmbConf(conf);
    Touch(VEMO_SHARE_SMB_CONF, 30);
    unlink(VEMO_SHARE_DB_PATH);
    unlink(VEMO_SHARE_MAP_PATH);
    unlink(kPluginLog);
    WriteFile("/usr/libexec/share_set/record",
              "#!/bin/sh\n"
              "if [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
              "echo \"$SHARE_NAME $1 ORIGIN=${ORIGIN_SHARE_NAME-}:${ORIGIN_SHARE_PATH-}:${ORIGIN_SHARE_STATUS-}"
              " SHARE=$SHARE_PATH:$SHARE_STATUS RESULT=$RESULT\" >> /tmp/share_set.log\n",
              0755);
}

Outcome Observe(int result)
{
    Outcome o;
    o.result = result;
    o.info = ReadFile(VLIBC_INFO_CONF).value_or("<none>");
    o.conf = ReadFile(VEMO_SHARE_SMB_CONF).value_or("<none>");
    o.map = ReadFile(VEMO_SHARE_MAP_PATH).value_or("<none>");
    // The records, without the database's own bookkeeping (its times).
    o.records = Dump(VEMO_SHARE_DB_PATH);
    for (size_t at; (at = o.records.find("#VEMO@")) != std::string::npos;) {
        const size_t end = o.records.find('\n', o.records.find('\n', at) + 1);
        o.records.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
    for (const std::string &line : FileLines(kPluginLog)) {
        const std::string share = line.substr(0, line.find(' '));
        o.runs[share].push_back(line);
        if (line.find(" --pre ") != std::string::npos) o.preOrder.push_back(share);
    }
    return o;
}

// The upgrade as a switch of one share after another.
int UpgradeShareByShare()
{
    SzList *list = VLIBCSzListAlloc(1024);
    int ret = VEMOShareEnum(&list, VEMO_SHARE_ENUM_ALL) < 0 ? -1 : 0;
    if (ret == 0 && VEMOShareRecycleStatusSet("home", 1) != 0) ret = -1;
    for (int i = 0; ret == 0 && i < list->nItem; i++)
        if (VEMOShareRecycleStatusSet(VLIBCSzListGet(list, i), 1) != 0) ret = -1;
    VLIBCSzListFree(list);
    if (ret == 0) VLIBCFileRemoveKey(VLIBC_INFO_CONF, "cifs_recycle_bin_enabled");
    return ret;
}

}  // namespace

// The upgrade changes every share in one pass; what it leaves is what
// switching the shares one by one leaves, also when a share in the middle
// cannot be changed (the shares before it keep the change, the key stays).
TEST_F(ShareRecycle, UpgradeOfManySharesLeavesWhatOneShareAtATimeLeaves)
{
    MountTmpfs("/volumeUSB2/usbshare", 4 << 20, "/dev/sdr1");
    MountInternalVolumes({{1, 2, 4 << 20}, {2, 3, 4 << 20}});
    WriteFile(VLIBC_INFO_DEFAULTS_CONF,
              ReadFile(VLIBC_INFO_DEFAULTS_CONF).value_or("") + "usbcopy=\"yes\"\nsdcopy=\"yes\"\n");
    for (int layout = 0; layout < 4; layout++) {
        const bool external = layout < 2, broken = layout % 2;
        SCOPED_TRACE(std::string(external ? "external" : "internal") +
                     (broken ? ", a share on a missing volume" : ", every share can change"));
        ManySharesBox(external, broken);
        const Outcome ours = Observe(VEMOShareRecycleBinConfUpgrade());
        ManySharesBox(external, broken);
        const Outcome oneByOne = Observe(UpgradeShareByShare());
        EXPECT_EQ(ours.result, broken ? -1 : 0);
        EXPECT_EQ(ours.result, oneByOne.result);
        EXPECT_EQ(ours.info, oneByOne.info);
        EXPECT_EQ(ours.conf, oneByOne.conf);
        EXPECT_EQ(ours.map, oneByOne.map);
        EXPECT_EQ(ours.records, oneByOne.records);
        EXPECT_EQ(ours.runs, oneByOne.runs);
        EXPECT_EQ(ours.preOrder, oneByOne.preOrder);
        // The outcome itself: the shares before the broken one changed,
        // the others not, and the key left for the next try.
        // (in key order nine shares come before share17)
        EXPECT_EQ(ours.runs.size(), broken ? 9u : 40u);
        EXPECT_EQ(ours.info.find("cifs_recycle_bin_enabled") != std::string::npos, broken);
        EXPECT_NE(ours.info.find("enable_homeshare_recyclebin=\"yes\""), std::string::npos);
        EXPECT_NE(ours.info.find("ftpanonymousroot=\"share1\""), std::string::npos);
        EXPECT_NE(ours.info.find("defshare=\"public\""), std::string::npos);
        if (external) {
            EXPECT_NE(ours.map.find("[share1]"), std::string::npos);
        }
        for (const char *name : {"share1", "share16"})
            EXPECT_EQ(StatusOf(name) & VEMO_SHARE_STATUS_RECYCLE_BIN, VEMO_SHARE_STATUS_RECYCLE_BIN) << name;
        EXPECT_EQ(StatusOf("share19") & VEMO_SHARE_STATUS_RECYCLE_BIN, broken ? 0 : VEMO_SHARE_STATUS_RECYCLE_BIN);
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
