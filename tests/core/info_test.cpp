/*
 * Exercises settings kept as key="value" lines: writes to /etc/vemoinfo.conf under a lock between
 * processes, single values copied from there to files in /tmp, and capability lookups in
 * /etc.defaults/vemoinfo.conf. Tests set up the files, make the call, then compare the result, the
 * error code and what the files hold afterwards. The error code is process state that outlives a
 * call, so it is reset before a call whose code matters. The lock tests fork a second process that
 * holds the lock and is reaped at the end. The two RAID tests need a process that has not asked
 * for that capability before, because the first answer is kept.
 */
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <errno.h>
#include <sys/wait.h>

#include "testkit.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"

using namespace vemo::test;

namespace {

const char *kConf = "/etc/vemoinfo.conf";
const char *kDefaults = "/etc.defaults/vemoinfo.conf";

// A competing process: holds lock_vemoinfo exclusively for `hold_ms`, or,
// when `release` is given, until *release is closed. Returns its pid once it
// holds the lock; reap it with Reap().
pid_t HoldLockInChild(int hold_ms, int *release = nullptr)
{
    // The child reports on `ready` once it has the lock; `hold` carries no data, and its end of
    // file tells the child to let go.
    int ready[2], hold[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(hold), 0);
    // Flushing before the fork leaves the child no copy of output still waiting in stdio buffers.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        // The child must drop its own write end, or the read on `hold` would not see end of file
        // when the parent closes *release.
        close(hold[1]);
        // The exit status tells Reap() which step failed: 1 for the lock, 2 for the report, 3 for
        // the unlock.
        if (VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_EXCLUSIVE, 1) != 0) _exit(1);
        if (write(ready[1], "x", 1) != 1) _exit(2);
        if (release) {
            char c;
            while (read(hold[0], &c, 1) < 0 && errno == EINTR) {
            }
        } else {
            usleep(hold_ms * 1000);
        }
        _exit(VLIBCFileUnlock(FILE_LOCK_VEMOINFO) == 0 ? 0 : 3);
    }
    close(ready[1]);
    close(hold[0]);
    // The caller now owns this descriptor, and until it is closed the child keeps the lock, so
    // close it before calling Reap().
    if (release) *release = hold[1];
    else close(hold[1]);
    char c = 0;
    // If the child exits without the lock, its end of `ready` closes and the read gives 0 instead
    // of blocking. That works only because the parent closed its own write end above.
    EXPECT_EQ(read(ready[0], &c, 1), 1) << "the child could not take the lock";
    close(ready[0]);
    return pid;
}

int Reap(pid_t pid)
{
    // A child killed by a signal, or a failed wait that leaves status at -1, comes out as -1,
    // which no exit status can equal.
    int status = -1;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Info, SetKeyValueQuotesAndReadsBack)
{
    WriteFile(kConf, "# settings\nhostname=\"box\"\nworkgroup=\"OLD\"\n");
    ASSERT_EQ(VLIBCINFOSetKeyValue("workgroup", "MY GROUP"), 0);
    // An empty value is legal and is stored as a pair of quotes. A key not yet in the file is
    // added at its end, while workgroup is replaced on its own line.
    ASSERT_EQ(VLIBCINFOSetKeyValue("time_machine_share", ""), 0);
    ASSERT_EQ(VLIBCINFOSetKeyValue("dns_mode", "static"), 0);
    EXPECT_EQ(ReadFile(kConf).value(),
              "# settings\nhostname=\"box\"\nworkgroup=\"MY GROUP\"\ntime_machine_share=\"\"\n"
              "dns_mode=\"static\"\n");
    char value[64];
    // The result counts the terminating NUL: "MY GROUP" has 8 characters, so 9 is returned. A key
    // that is not found gives 0, as the last check of this test relies on.
    EXPECT_EQ(VLIBCFileGetKeyValue(kConf, "workgroup", value, sizeof value, 0), 9);
    EXPECT_STREQ(value, "MY GROUP");

    // A line break would make a second setting out of one value.
    struct {
        const char *key, *value;
    } refused[] = {{"workgroup", "X\nsupportraid=\"yes\""},
                   {"workgroup", "X\r"},
                   {"a=b", "x"},
                   {"", "x"},
                   {"k\n", "x"},
                   {nullptr, "x"},
                   {"k", nullptr}};
    for (auto &r : refused) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCINFOSetKeyValue(r.key, r.value), -1) << (r.key ? r.key : "NULL");
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    EXPECT_EQ(VLIBCFileGetKeyValue(kConf, "supportraid", value, sizeof value, 0), 0);
}

TEST(Info, SetKeyValueWaitsForTheLock)
{
    WriteFile(kConf, "a=\"1\"\n");
    struct timespec t0, t1;
    // Taken before the fork, so the whole 1500 ms hold falls inside the measured span.
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t holder = HoldLockInChild(1500);
    ASSERT_EQ(VLIBCINFOSetKeyValue("a", "2"), 0);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    // The nanosecond part may be negative and still adds up: from 10.9 s to 12.5 s gives 2000 -
    // 400 = 1600 ms. The bound lies 100 ms under the hold time.
    EXPECT_GE((t1.tv_sec - t0.tv_sec) * 1000 + (t1.tv_nsec - t0.tv_nsec) / 1000000, 1400)
        << "written only after the other process let go";
    EXPECT_EQ(Reap(holder), 0);
    EXPECT_EQ(ReadFile(kConf).value(), "a=\"2\"\n");
}

TEST(Info, SetKeyValueGivesUpAfterFiveSeconds)
{
    WriteFile(kConf, "a=\"1\"\n");
    // The other process holds the lock until the attempt is over, however
    // slowly this machine runs.
    int release = -1;
    // With `release` given, the hold time of 0 is not used.
    pid_t holder = HoldLockInChild(0, &release);
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCINFOSetKeyValue("a", "2"), -1);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    // Must come before Reap(), which would otherwise wait for a child that is itself waiting for
    // this close.
    close(release);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0400);
    // Only whole seconds are subtracted, so 10.0 to 14.9 counts as 4 and 10.9 to 15.8 as 5; the
    // bound of 4 allows for that rounding.
    EXPECT_GE(t1.tv_sec - t0.tv_sec, 4) << "it waited before giving up";
    EXPECT_EQ(ReadFile(kConf).value(), "a=\"1\"\n");
    EXPECT_EQ(Reap(holder), 0);
}

TEST(Info, CopyKeyValueToTmp)
{
    WriteFile(kConf, "swap_disks=\"sda sdb\"\nempty=\"\"\n");
    ASSERT_EQ(VLIBCINFOCopyKeyValToTmp("swap_disks"), 0);
    // The cache file holds the bare value, without key, quotes or line break.
    EXPECT_EQ(ReadFile("/tmp/swap_disks").value(), "sda sdb");
    struct stat st;
    ASSERT_EQ(stat("/tmp/swap_disks", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    char buf[64];
    ASSERT_EQ(VLIBCINFOGetKeyValFromTmp("swap_disks", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "sda sdb");
    // A short buffer is no error: size 4 gives three characters and the NUL.
    ASSERT_EQ(VLIBCINFOGetKeyValFromTmp("swap_disks", buf, 4), 0);
    EXPECT_STREQ(buf, "sda");

    // A missing or empty key leaves the cache as it was.
    EXPECT_EQ(VLIBCINFOCopyKeyValToTmp("missing"), -1);
    EXPECT_EQ(VLIBCINFOCopyKeyValToTmp("empty"), -1);
    // Now the key is gone from the settings altogether, and the earlier copy in /tmp still has to
    // survive the failed call.
    WriteFile(kConf, "other=\"1\"\n");
    EXPECT_EQ(VLIBCINFOCopyKeyValToTmp("swap_disks"), -1);
    EXPECT_EQ(ReadFile("/tmp/swap_disks").value(), "sda sdb");

    // Nothing but the cache file is left in /tmp.
    for (const std::string &name : ListDir("/tmp")) EXPECT_EQ(name.find("swap_disks."), std::string::npos) << name;

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCINFOGetKeyValFromTmp("missing", buf, sizeof buf), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
}

// The cache is written through a new file of its own: whatever someone put
// in /tmp under the names it uses is never written through.
TEST(Info, CopyKeyValueToTmpFollowsNoPlantedLink)
{
    WriteFile(kConf, "model=\"VS-4\"\n");
    WriteFile("/etc/victim", "precious\n");
    // Both links lead to the same file, so a write through either name would show up as a change
    // in its text.
    ASSERT_EQ(symlink("/etc/victim", "/tmp/model.tmp"), 0);
    ASSERT_EQ(symlink("/etc/victim", "/tmp/model"), 0);
    ASSERT_EQ(VLIBCINFOCopyKeyValToTmp("model"), 0);
    EXPECT_EQ(ReadFile("/etc/victim").value(), "precious\n");
    struct stat st;
    // lstat looks at the name itself; stat would follow a link and report a regular file either
    // way.
    ASSERT_EQ(lstat("/tmp/model", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself is replaced";
    EXPECT_EQ(ReadFile("/tmp/model").value(), "VS-4");
}

// Anyone may put files in /tmp: the cache is read only from a regular file
// of root's own, never through a link; anything else is a miss.
TEST(Info, PlantedCacheFilesAreMisses)
{
    WriteFile("/etc/victim", "secret\n");
    WriteFile("/tmp/owned", "planted\n");
    ASSERT_EQ(chown("/tmp/owned", 1000, 1000), 0);
    // The target belongs to root and is a regular file, so only a check of the name itself can
    // turn this one down.
    ASSERT_EQ(symlink("/etc/victim", "/tmp/linked"), 0);
    ASSERT_EQ(mkdir("/tmp/dir", 0755), 0);
    // No process writes to this FIFO, so a reader that opened it in blocking mode would hang the
    // test.
    ASSERT_EQ(mkfifo("/tmp/fifo", 0644), 0);
    for (const char *key : {"owned", "linked", "dir", "fifo"}) {
        char buf[64] = "unchanged";
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCINFOGetKeyValFromTmp(key, buf, sizeof buf), -1) << key;
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0900) << key;
    }
    // The counterpart that must be accepted, which shows the misses above come from the kind of
    // file or its owner. The line break at the end is dropped from the value.
    WriteFile("/tmp/rootkey", "value\n");
    char buf[64];
    ASSERT_EQ(VLIBCINFOGetKeyValFromTmp("rootkey", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "value");
}

TEST(Info, CacheKeysThatAreNoFileNameRefused)
{
    // The settings really hold this key, so the refusal has to come from checking the name and not
    // from a failed lookup.
    WriteFile(kConf, "../etc/passwd=\"x\"\n");
    WriteFile("/etc/passwd", "root:x:0:0::/root:/bin/sh\n");
    std::string tooLong(59, 'k');
    char buf[64];
    for (const std::string &key :
         {std::string("../etc/passwd"), std::string("a/b"), std::string(""), std::string(".."), tooLong}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCINFOCopyKeyValToTmp(key.c_str()), -1) << key;
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00) << key;
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCINFOGetKeyValFromTmp(key.c_str(), buf, sizeof buf), -1) << key;
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00) << key;
    }
    EXPECT_EQ(ReadFile("/etc/passwd").value(), "root:x:0:0::/root:/bin/sh\n");
    EXPECT_EQ(VLIBCINFOCopyKeyValToTmp(nullptr), -1);
    EXPECT_EQ(VLIBCINFOGetKeyValFromTmp("k", nullptr, 8), -1);
    EXPECT_EQ(VLIBCINFOGetKeyValFromTmp("k", buf, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);

    // One character above the longest key that works, 51. The key is present in the settings, so
    // its length alone is the reason for the refusal.
    WriteFile(kConf, std::string(52, 'k') + "=\"v\"\n");
    EXPECT_EQ(VLIBCINFOCopyKeyValToTmp(std::string(52, 'k').c_str()), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);

    // The longest key that fits still works.
    std::string longest(51, 'k');
    WriteFile(kConf, longest + "=\"v\"\n");
    EXPECT_EQ(VLIBCINFOCopyKeyValToTmp(longest.c_str()), 0);
    EXPECT_EQ(ReadFile("/tmp/" + longest).value(), "v");
}

TEST(Info, MaxDisks)
{
    WriteFile(kDefaults, "maxdisks=\"12\"\n");
    EXPECT_EQ(VLIBCConfMaxDisksGet(), 12);
    SyslogCapture log;
    // The file is there but lacks maxdisks: the result is 0, and a log line names the file and the
    // key.
    WriteFile(kDefaults, "supportraid=\"yes\"\n");
    EXPECT_EQ(VLIBCConfMaxDisksGet(), 0);
    EXPECT_TRUE(log.Contains("Failed to VLIBCFileGetKeyValue(/etc.defaults/vemoinfo.conf,maxdisks)")) << log.Joined();
}

TEST(Info, SupportCheckReadsEveryCall)
{
    // The whole value must be "yes" in any letter case, with or without quotes; "yesss" shows that
    // a matching start is not enough.
    WriteFile(kDefaults,
              "support_a=\"YES\"\nsupport_b=\"yes\"\nsupport_c=\"no\"\nsupport_d=\"yesss\"\n"
              "support_e=yes\n");
    struct {
        const char *key;
        int want;
    } cases[] = {{"support_a", 1}, {"support_b", 1}, {"support_c", 0},
                 {"support_d", 0}, {"support_e", 1}, {"support_missing", 0}};
    for (auto &c : cases) EXPECT_EQ(VLIBCConfSupportCheck(c.key), c.want) << c.key;
    EXPECT_EQ(VLIBCConfSupportCheck(nullptr), 0);
    // The same key was answered with 1 above, so a kept answer would show here.
    WriteFile(kDefaults, "support_a=\"no\"\n");
    EXPECT_EQ(VLIBCConfSupportCheck("support_a"), 0);
}

TEST(Info, RaidCapabilitiesReadOncePerProcess)
{
    WriteFile(kDefaults, "supportraid=\"Yes\"\nsupportraidgroup=\"no\"\n");
    EXPECT_EQ(VLIBCConfSupportRaid(), 1);
    EXPECT_EQ(VLIBCConfSupportRaidGroup(), 0);
    // Both values are swapped, so either answer would change if the file were read again.
    WriteFile(kDefaults, "supportraid=\"no\"\nsupportraidgroup=\"yes\"\n");
    EXPECT_EQ(VLIBCConfSupportRaid(), 1);
    EXPECT_EQ(VLIBCConfSupportRaidGroup(), 0);
}

TEST(Info, RaidCapabilityMissingFileCountsAsNo)
{
    // Without the file the answer is 0, and that 0 is kept as firmly as one read from a file.
    unlink(kDefaults);
    EXPECT_EQ(VLIBCConfSupportRaid(), 0);
    WriteFile(kDefaults, "supportraid=\"yes\"\n");
    EXPECT_EQ(VLIBCConfSupportRaid(), 0) << "the first answer stays for the process";
}
