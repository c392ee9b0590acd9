// Deleting shares: a code per share, the plug-ins around the deletion, the
// data moved aside and removed in the background, the settings that name a
// deleted share, and a failed smb.conf rewrite that undoes the pass.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shares_fixture.h"
#include "testkit.h"
#include "vemo_service_share.h"
#include "vemo_share.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_mresult.h"

using namespace vemo::test;
using namespace shares_test;

VEMO_TEST_FIXED_CLOCK();

static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

const std::string kVol = "/volumeUSB1/usbshare";
const char *const kPluginLog = "/tmp/share_delete.log";

// A "share_delete" plug-in that logs its phase and arguments, one line a run.
void InstallPlugin()
{
    WriteFile("/usr/libexec/share_delete/record",
              "#!/bin/sh\n"
              "if [ \"$1\" = --sdk-mod-ver ]; then echo 2.0; exit 0; fi\n"
              "echo \"$1 n=$NITEMS clean=$CLEAN_DATA"
              " 1=${SHARE_NAME_1-}:${SHARE_PATH_1-}:${SHARE_STATUS_1-}:${SHARE_OP_RESULT_1-}"
              " 2=${SHARE_NAME_2-}:${SHARE_PATH_2-}:${SHARE_STATUS_2-}:${SHARE_OP_RESULT_2-}"
              " RESULT=$RESULT\" >> /tmp/share_delete.log\n",
              0755);
}

std::vector<std::string> PluginLines() { return FileLines(kPluginLog); }

// The result record of one call.
struct Deletion {
    MResult *pResult = VLIBCMResultAlloc();
    int ret = -2;
    Deletion(std::vector<const char *> names, int blRemoveData)
    {
        ret = VEMOShareDelete(names.data(), static_cast<int>(names.size()), blRemoveData, &pResult);
    }
    ~Deletion() { VLIBCMResultFree(pResult); }
    std::vector<int> Codes() const
    {
        return std::vector<int>(pResult->coreErrors, pResult->coreErrors + pResult->nItems);
    }
};

bool ShareExists(const char *szName)
{
    VEMOSHARE *p = nullptr;
    const bool there = VEMOShareGet(szName, &p) == 0;
    VEMOShareFree(p);
    return there;
}

std::string InfoValue(const char *szKey)
{
    char szValue[64] = "";
    VLIBCFileGetKeyValue(VLIBC_INFO_CONF, szKey, szValue, sizeof szValue, 0);
    return szValue;
}

// Waits for a program that was started in the background to have run.
std::vector<std::string> WaitForCall(const FakeTool &tool)
{
    for (int i = 0; i < 600 && tool.Calls().empty(); i++) usleep(100 * 1000);
    return tool.CommandLines();
}

class ShareDelete : public ::testing::Test {
protected:
    void SetUp() override
    {
        MountTmpfs(kVol, 4 << 20, "/dev/sdq1");
        WriteAccounts();
        MakeDirs(kVol + "/docs");
        MakeDirs(kVol + "/public");
        WriteFile(kVol + "/docs/a.txt", "a");
        WriteSmbConf(Section("docs", kVol + "/docs") + Section("public", kVol + "/public"));
        InstallPlugin();
    }
};

}  // namespace

TEST_F(ShareDelete, KnownSharesGoUnknownOnesGetTheirCode)
{
    {
        Deletion d({"docs", "ghost"}, 0);
        EXPECT_EQ(d.ret, 0);
        EXPECT_EQ(d.Codes(), (std::vector<int>{0, VLIBERR_SHARE_NOT_FOUND}));
    }
    EXPECT_FALSE(ShareExists("docs"));
    EXPECT_TRUE(ShareExists("public"));
    const std::string conf = ReadFile(VEMO_SHARE_SMB_CONF).value();
    EXPECT_EQ(conf.find("[docs]"), std::string::npos);
    EXPECT_NE(conf.find("[public]"), std::string::npos);
    // Without remove-data the folder and its files stay.
    EXPECT_EQ(ReadFile(kVol + "/docs/a.txt"), "a");
    EXPECT_EQ(PluginLines(),
              (std::vector<std::string>{
                  "--pre n=2 clean=0 1=docs:" + kVol + "/docs:normal:0x2A00 2=ghost::normal:0x1400 RESULT=0",
                  "--post n=2 clean=0 1=docs:" + kVol + "/docs:normal:0x0000 2=ghost::normal:0x1400 RESULT=0",
              }));

    // Only names that are not there (an empty one too): -1, and the
    // plug-ins do not run.
    unlink(kPluginLog);
    {
        Deletion d({"ghost", ""}, 0);
        EXPECT_EQ(d.ret, -1);
        EXPECT_EQ(d.Codes(), (std::vector<int>{VLIBERR_SHARE_NOT_FOUND, VLIBERR_BAD_PARAMETER}));
    }
    EXPECT_TRUE(PluginLines().empty());
    EXPECT_TRUE(ShareExists("public"));

    // Bad requests.
    MResult *pResult = VLIBCMResultAlloc();
    const char *names[] = {"public"};
    EXPECT_EQ(VEMOShareDelete(names, -1, 0, &pResult), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(VEMOShareDelete(nullptr, 1, 0, &pResult), -1);
    EXPECT_EQ(VEMOShareDelete(names, 0, 0, &pResult), 0);
    VLIBCMResultFree(pResult);
    EXPECT_TRUE(ShareExists("public"));
}

TEST_F(ShareDelete, RemoveDataStagesTheFolderAndRemovesItInTheBackground)
{
    FreezeClock(1700000000);
    FakeTool rm = InstallFakeTool("/bin/rm");
    {
        Deletion d({"docs", "public"}, 1);
        EXPECT_EQ(d.ret, 0);
        EXPECT_EQ(d.Codes(), (std::vector<int>{0, 0}));
    }
    const std::string staged = kVol + "/@tmp/docs.1700000000";
    EXPECT_FALSE(Exists(kVol + "/docs"));
    EXPECT_FALSE(Exists(kVol + "/public"));
    // One removal for every staged folder, started without being waited for
    // (the fake removes nothing).
    EXPECT_EQ(ReadFile(staged + "/a.txt"), "a");
    EXPECT_EQ(WaitForCall(rm), std::vector<std::string>{"-rf " + staged + " " + kVol + "/@tmp/public.1700000000"});
    EXPECT_NE(PluginLines().front().find("clean=1"), std::string::npos);
}

TEST_F(ShareDelete, SettingsThatNameTheShareAreCleared)
{
    WriteFile(VLIBC_INFO_DEFAULTS_CONF, "supportsurveillance=\"yes\"\n");
    WriteFile(VLIBC_INFO_CONF, "ftpanonymousroot=\"DOCS\"\nftpanonymouschroot=\"yes\"\n");
    MakeDirs(kVol + "/surveillance");
    WriteSmbConf(ReadFile(VEMO_SHARE_SMB_CONF).value() + Section("surveillance", kVol + "/surveillance"));
    ASSERT_EQ(VEMOServiceLinkSet(SERV_SHARE_ID_SURVEILLANCE, (kVol + "/surveillance").c_str()), 0);
    FakeTool cmevent = InstallFakeTool("/usr/vemo/bin/cmevent");

    Deletion d({"docs", "surveillance"}, 0);
    EXPECT_EQ(d.ret, 0);
    EXPECT_EQ(d.Codes(), (std::vector<int>{0, 0}));
    EXPECT_EQ(InfoValue("ftpanonymousroot"), "");
    EXPECT_EQ(InfoValue("ftpanonymouschroot"), "no");
    struct stat st;
    EXPECT_NE(lstat("/var/services/surveillance", &st), 0);
    EXPECT_EQ(WaitForCall(cmevent), std::vector<std::string>{"-b"});

    // The FTP root of another share stays.
    WriteFile(VLIBC_INFO_CONF, "ftpanonymousroot=\"other\"\nftpanonymouschroot=\"yes\"\n");
    Deletion again({"public"}, 0);
    EXPECT_EQ(again.ret, 0);
    EXPECT_EQ(InfoValue("ftpanonymousroot"), "other");
    EXPECT_EQ(InfoValue("ftpanonymouschroot"), "yes");
}

TEST_F(ShareDelete, AFailedRewriteOfSmbConfUndoesThePass)
{
    // smb.conf's folder cannot be written to.
    const std::string conf = ReadFile(VEMO_SHARE_SMB_CONF).value();
    MountTmpfs("/usr/vemo/etc", 1 << 20);
    WriteAccounts();
    WriteSmbConf(conf);
    ASSERT_TRUE(ShareExists("docs"));
    int status = 0;
    ShellOutput("mount -o remount,ro /usr/vemo/etc", &status);
    ASSERT_EQ(status, 0);
    FakeTool rm = InstallFakeTool("/bin/rm");
    {
        Deletion d({"docs"}, 1);
        EXPECT_EQ(d.ret, -1);
        EXPECT_EQ(d.Codes(), std::vector<int>{VLIBERR_STEP_FAILED});
    }
    // The folder is back, nothing is removed, and the share is found again
    // (the database is rebuilt from smb.conf).
    EXPECT_EQ(ReadFile(kVol + "/docs/a.txt"), "a");
    EXPECT_EQ(ListDir(kVol + "/@tmp"), std::vector<std::string>{});
    EXPECT_TRUE(rm.Calls().empty());
    EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF).value(), conf);
    EXPECT_TRUE(ShareExists("docs"));
    EXPECT_EQ(PluginLines().back().substr(PluginLines().back().size() - 9), "RESULT=-1");
}
