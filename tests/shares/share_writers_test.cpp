// Shares changed while other processes write the same files, by writers
// that are killed, and on a full disk: no change reported as done is lost,
// none refused is kept, and what a killed writer leaves is cleaned up.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "shares_fixture.h"
#include "testkit.h"
#include "share_request.h"
#include "vemo_share.h"
#include "vemo_share_set.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_mresult.h"

using namespace vemo::test;
using namespace shares_test;

static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

const std::string kVol = "/volumeUSB1/usbshare";

using Request = vemo::test::ShareRequest;

int Create(const std::string &name)
{
    Request r(name, kVol + "/" + name);
    return VEMOShareSet(nullptr, &r.share, nullptr);
}

int Delete(const char *name)
{
    MResult *pResult = VLIBCMResultAlloc();
    int r = VEMOShareDelete(&name, 1, 0, &pResult);
    VLIBCMResultFree(pResult);
    return r;
}

std::string Info(const char *key)
{
    char value[256] = "";
    VLIBCFileGetKeyValue(VLIBC_INFO_CONF, key, value, sizeof value, 0);
    return value;
}

std::set<std::string> SmbSections()
{
    SzList *list = VLIBCSzListAlloc(512);
    std::set<std::string> names;
    if (VLIBCFileEnumSection(VEMO_SHARE_SMB_CONF, &list) >= 0)
        for (int i = 0; i < list->nItem; i++) names.insert(VLIBCSzListGet(list, i));
    VLIBCSzListFree(list);
    return names;
}

// The names the SDK's reader gives for the shares, one lookup each.
std::set<std::string> Readable(const std::set<std::string> &names)
{
    std::set<std::string> found;
    for (const std::string &n : names) {
        VEMOSHARE *p = nullptr;
        if (VEMOShareGet(n.c_str(), &p) == 0) found.insert(p->szName);
        VEMOShareFree(p);
    }
    return found;
}

class ShareWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        MountTmpfs(kVol, 16 << 20, "/dev/sdq1");
        WriteAccounts();
        MakeDirs(kVol + "/docs");
        MakeDirs(kVol + "/public");
        WriteSmbConf(Section("docs", kVol + "/docs") + Section("public", kVol + "/public"));
    }
};

// Processes that write their own key of /etc/vemoinfo.conf over and over
// until the file /tmp/stop exists; each then leaves its last value in
// /tmp/last.<i>. A writer rests 10 ms between its writes: the lock is taken
// by polling every 50 ms, and three writers that retake it at once (or, on a
// loaded machine, that rest only 2 ms and hold it through a slow fsync)
// keep a share writer out past its 5 s.
std::vector<pid_t> StartInfoWriters(int n)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < n; i++) {
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            const std::string key = "writer" + std::to_string(i);
            int last = -1;
            for (int v = 0; access("/tmp/stop", F_OK) != 0; v++) {
                if (VLIBCINFOSetKeyValue(key.c_str(), std::to_string(v).c_str()) == 0) last = v;
                usleep(10000);
            }
            WriteFile("/tmp/last." + std::to_string(i), std::to_string(last));
            _exit(0);
        }
        pids.push_back(pid);
    }
    return pids;
}

}  // namespace

TEST_F(ShareWriters, RenameAndDeleteKeepVemoinfoInStepWithOtherWritersOfIt)
{
    WriteFile(VLIBC_INFO_CONF, "ftpanonymousroot=\"docs\"\ndefshare=\"docs\"\n");
    std::vector<pid_t> writers = StartInfoWriters(3);
    int lostRoot = 0, lostDef = 0, lostClear = 0;
    for (int round = 0; round < 15; round++) {
        Request papers("papers", kVol + "/docs");
        ASSERT_EQ(VEMOShareSet("docs", &papers.share, nullptr), 0);
        lostRoot += Info("ftpanonymousroot") != "papers";
        lostDef += Info("defshare") != "papers";
        Request docs("docs", kVol + "/docs");
        ASSERT_EQ(VEMOShareSet("papers", &docs.share, nullptr), 0);
        lostRoot += Info("ftpanonymousroot") != "docs";
        lostDef += Info("defshare") != "docs";

        // The deleted share named as the FTP root is cleared.
        ASSERT_EQ(Create("gone"), 0);
        ASSERT_EQ(VLIBCINFOSetKeyValue("ftpanonymousroot", "gone"), 0);
        ASSERT_EQ(VLIBCINFOSetKeyValue("ftpanonymouschroot", "yes"), 0);
        ASSERT_EQ(Delete("gone"), 0);
        lostClear += Info("ftpanonymousroot") != "" || Info("ftpanonymouschroot") != "no";
        ASSERT_EQ(VLIBCINFOSetKeyValue("ftpanonymousroot", "docs"), 0);
    }
    WriteFile("/tmp/stop", "");
    for (size_t i = 0; i < writers.size(); i++) {
        int status = 0;
        waitpid(writers[i], &status, 0);
        const std::string last = ReadFile("/tmp/last." + std::to_string(i)).value_or("?");
        EXPECT_EQ(Info(("writer" + std::to_string(i)).c_str()), last) << "writer " << i << " lost its last value";
    }
    EXPECT_EQ(lostRoot, 0) << "FTP root updates lost of 30";
    EXPECT_EQ(lostDef, 0) << "default share updates lost of 30";
    EXPECT_EQ(lostClear, 0) << "FTP root clears lost of 15";
}

TEST_F(ShareWriters, AChangeRefusedForAFullDiskLeavesNoTrace)
{
    const std::string conf = Section("docs", kVol + "/docs") + Section("public", kVol + "/public");
    MountTmpfs("/usr/vemo/etc", 64 * 1024);
    WriteAccounts();  // its files there are hidden by the mount
    WriteSmbConf(conf);
    ASSERT_EQ(Readable({"docs", "public"}).size(), 2u);  // the database is built
    {
        int fd = open("/usr/vemo/etc/filler", O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    EXPECT_EQ(Create("newshare"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0B00);
    Request papers("papers", kVol + "/papers");
    EXPECT_EQ(VEMOShareSet("docs", &papers.share, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0B00);
    EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF).value(), conf);
    EXPECT_EQ(Readable({"docs", "public", "newshare", "papers"}), (std::set<std::string>{"docs", "public"}));
    VEMOSHARE *p = nullptr;
    ASSERT_EQ(VEMOShareGet("docs", &p), 0);
    EXPECT_STREQ(p->szPath, (kVol + "/docs").c_str());
    VEMOShareFree(p);
    EXPECT_TRUE(Exists(kVol + "/docs")) << "the folder is where smb.conf says";

    // With room again, the next change carries nothing of the refused ones.
    ASSERT_EQ(unlink("/usr/vemo/etc/filler"), 0);
    ASSERT_EQ(Create("other"), 0);
    EXPECT_EQ(SmbSections(), (std::set<std::string>{"docs", "public", "other"}));
    EXPECT_EQ(Readable({"docs", "public", "other", "newshare", "papers"}),
              (std::set<std::string>{"docs", "public", "other"}));
}

TEST_F(ShareWriters, ACreateKilledAnywhereLeavesTheDatabaseNeverBehindSmbConf)
{
    // How long one create takes here, to spread the kills over it.
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    ASSERT_EQ(Create("first"), 0);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const long spanUs = std::max(1000L, ((t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000) * 2);
    srand(static_cast<unsigned>(getpid()));
    int dropped = 0, behind = 0;
    for (int i = 0; i < 60; i++) {
        const std::string killed = "k" + std::to_string(i), next = "n" + std::to_string(i);
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) _exit(Create(killed) == 0 ? 0 : 1);
        if (i % 2) {
            usleep(static_cast<useconds_t>(rand() % spanUs));
        } else {
            // Right after the new smb.conf is in place, before the
            // database is closed.
            const ino_t old = Inode(VEMO_SHARE_SMB_CONF);
            while (Inode(VEMO_SHARE_SMB_CONF) == old && waitpid(pid, nullptr, WNOHANG) == 0) {
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        // smb.conf is the old or the new one, and the next create keeps it.
        const std::set<std::string> before = SmbSections();
        ASSERT_EQ(Create(next), 0) << i;
        std::set<std::string> want = before;
        want.insert(next);
        const std::set<std::string> after = SmbSections();
        dropped += after != want;
        behind += Readable(after) != after;
    }
    EXPECT_EQ(dropped, 0) << "creates that dropped a share of smb.conf, of 60";
    EXPECT_EQ(behind, 0) << "database behind smb.conf, of 60";
}

TEST_F(ShareWriters, AStoppedRebuildLeavesNothingTheNextOneDoesNotRemove)
{
    const std::string base = VEMO_SHARE_DB_TMP_BASE;
    // Left by a killed rebuild; at work in another process; another user's.
    MakeDirs(base + ".4242.Ab12Cd", 0700);
    WriteFile(base + ".4242.Ab12Cd/db", "partial");
    MakeDirs(base + ".4243.Busy01", 0700);
    MakeDirs(base + ".4244.User01", 0700);
    ASSERT_EQ(chown((base + ".4244.User01").c_str(), kOtherUid, kOtherGid), 0);
    int busy = open((base + ".4243.Busy01").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(flock(busy, LOCK_EX), 0);
    ASSERT_EQ(VEMOShareDBRebuild(), 0);
    EXPECT_FALSE(Exists(base + ".4242.Ab12Cd"));
    EXPECT_TRUE(Exists(base + ".4243.Busy01"));
    EXPECT_TRUE(Exists(base + ".4244.User01"));
    close(busy);
    RemoveTree(base + ".4243.Busy01");
    RemoveTree(base + ".4244.User01");

    // Rebuilds killed at random points.
    srand(static_cast<unsigned>(getpid()));
    for (int i = 0; i < 30; i++) {
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            for (;;) VEMOShareDBRebuild();
        usleep(static_cast<useconds_t>(rand() % 3000));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_EQ(VEMOShareDBRebuild(), 0);
    for (const std::string &name : ListDir("/tmp"))
        EXPECT_NE(name.rfind(".db.vemoshare.tmp.", 0), 0u) << name << " was left";
    EXPECT_EQ(Readable({"docs", "public"}).size(), 2u);
}
