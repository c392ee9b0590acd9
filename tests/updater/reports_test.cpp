// The reports of the updater: the progress file rewritten in place under
// flock, the message file, the update log and the exit-code keys.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include "plant.h"
#include "private/vemo_run.h"
#include "updater_fixture.h"
#include "updater/reports/updt_report.h"

using namespace updt_test;
using vemo::test::SyslogCapture;

// Goes with FreezeClock and ReleaseClock, by which LinesStampedByTheClock picks the second that a
// log line is stamped with.
VEMO_TEST_FIXED_CLOCK();

namespace {

const char kProgress[] = "/tmp/update.progress";

// Monotonic time, so that setting the wall clock during a test cannot stretch or shrink a measured
// wait.
double NowSeconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

}  // namespace

TEST(UpdtProgress, LinesAreRewrittenInPlace)
{
    vemo::test::RemoveTree(kProgress);
    EXPECT_EQ(UPDTSetProgress(UPDT_STAGE_PATCH, 100), 0);
    EXPECT_EQ(Progress(), "P:100:      ");
    // A shorter line leaves the end of the longer one.
    UPDTSetProgress(UPDT_STAGE_READY, 0);
    // The file is not cut on a rewrite: the 10 characters of "R:0:" and its six spaces cover the
    // start of the 12 already there, and the last two spaces of the old line remain. Hence eight
    // spaces here instead of six. A negative value such as -20 fills all 12 again.
    EXPECT_EQ(Progress(), "R:0:        ");
    UPDTSetProgress(UPDT_STAGE_PATCH, -20);
    EXPECT_EQ(Progress(), "P:-20:      ");
    struct stat st;
    ASSERT_EQ(stat(kProgress, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(UpdtProgress, LockHeldByAReaderCostsOnlyThatLine)
{
    WriteFile(kProgress, "A:10:      ");
    // A flock lock belongs to the open file, not to the process, so this shared lock blocks the
    // writer's own open of the file even though both run in this test.
    int reader = open(kProgress, O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(flock(reader, LOCK_SH), 0);

    double start = NowSeconds();
    EXPECT_EQ(UPDTWriteLockedFile(kProgress, "A:100:      ", 1), -2);
    double waited = NowSeconds() - start;
    // The last argument 1 makes the writer keep trying before it gives up. The lower bound is 20
    // waits of 337 microseconds, 6.74 ms, less a tenth for tolerance: about 6.07 ms. The upper
    // bound shows that a stuck reader cannot hold up the updater for long.
    EXPECT_GT(waited, 20 * 337e-6 * 0.9);
    EXPECT_LT(waited, 1.0);
    EXPECT_EQ(UPDTWriteLockedFile(kProgress, "A:100:      ", 0), -2);
    EXPECT_EQ(Progress(), "A:10:      ");

    // Closing the only descriptor of that open file drops the lock, so the same call that just
    // gave -2 now succeeds without any retry.
    close(reader);
    EXPECT_EQ(UPDTWriteLockedFile(kProgress, "A:100:      ", 0), 0);
    EXPECT_EQ(Progress(), "A:100:      ");
}

TEST(UpdtProgress, WhatOthersPlantAtTheNameIsReplacedNotWrittenThrough)
{
    for (const vemo::test::Plant &plant : vemo::test::Plants()) {
        SCOPED_TRACE(plant.what);
        vemo::test::RemoveTree(kProgress);
        WriteFile("/tmp/target", "untouched", 0644);
        ASSERT_TRUE(plant.make(kProgress, "/tmp/target", "R:100:      "));
        EXPECT_EQ(UPDTSetProgress(UPDT_STAGE_ANALYSE, 0), 0);
        EXPECT_EQ(Progress(), "A:0:      ");
        struct stat st;
        ASSERT_EQ(lstat(kProgress, &st), 0);
        // One link and owner root show that a new file took the name: a hard link to the target
        // would still count two. The checks after it show that neither the target nor the missing
        // end of a dangling link was written.
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(vemo::test::ReadFile("/tmp/target"), "untouched");
        EXPECT_FALSE(vemo::test::Exists(vemo::test::DanglingTarget(kProgress)));
    }
    // A folder at the name cannot be replaced: nothing is written.
    vemo::test::RemoveTree(kProgress);
    // The folder gets an entry of its own, so that not even removing an empty folder could clear
    // the name. The result is -1, distinct from the -2 of a lock held by someone else.
    vemo::test::MakeDirs(std::string(kProgress) + "/d");
    EXPECT_EQ(UPDTWriteLockedFile(kProgress, "A:0:      ", 1), -1);
    vemo::test::RemoveTree(kProgress);
}

TEST(UpdtMessage, AdviceReplacesItsLineAndKeepsTheRest)
{
    const char *file = "/tmp/update.message";
    vemo::test::RemoveTree(file);
    EXPECT_EQ(UPDTSetExtraMessage("Please upgrade to VOS 4.0 first."), 0);
    EXPECT_EQ(Advice(), "extramsg=\"Please upgrade to VOS 4.0 first.\"\n");

    // The old line stands in the middle, so the check covers both the order of the lines and the
    // unquoted neighbour, which must come back as it was.
    WriteFile(file, "other=\"1\"\nextramsg=\"old\"\nlast=2\n");
    EXPECT_EQ(UPDTSetExtraMessage("Please reboot the system and upgrade immediately."), 0);
    EXPECT_EQ(Advice(), "other=\"1\"\nextramsg=\"Please reboot the system and upgrade immediately.\"\nlast=2\n");

    // A link in its place is refused and stays a link.
    vemo::test::RemoveTree(file);
    WriteFile("/tmp/secret", "secret=1\n");
    ASSERT_EQ(symlink("/tmp/secret", file), 0);
    // Unlike the progress file, where a planted link is replaced, a link at this name makes the
    // call fail. lstat looks at the link itself; stat would report the file behind it.
    EXPECT_EQ(UPDTSetExtraMessage("x"), -1);
    struct stat st;
    ASSERT_EQ(lstat(file, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(vemo::test::ReadFile("/tmp/secret"), "secret=1\n");
    vemo::test::RemoveTree(file);

    // The locked writer of the same file.
    EXPECT_EQ(UPDTSetMessage("extramsg", "text"), 0);
    // This writer puts no newline after the line, whereas UPDTSetExtraMessage ends its line with
    // one.
    EXPECT_EQ(Advice(), "extramsg=\"text\"");
    // With the key, the equals sign and two quotes the line would have 1020 + 11 = 1031
    // characters. It is refused whole and the earlier text stays, rather than a cut value being
    // written.
    EXPECT_EQ(UPDTSetMessage("extramsg", std::string(1020, 'v').c_str()), -1);
    EXPECT_EQ(Advice(), "extramsg=\"text\"");
}

TEST(UpdtLog, TimeStampedLinesAndTheLimit)
{
    const char *file = "/var/log/vemoupdate.log";
    vemo::test::RemoveTree(file);
    UPDTLogAppend("first");
    // A null text adds no line at all, not even a time stamp: the list below has two events. The
    // tab inside the second text survives because only the one after the time stamp separates.
    UPDTLogAppend(nullptr);
    UPDTLogAppend("second\twith tab");
    EXPECT_EQ(UpdateLogEvents(), (std::vector<std::string>{"first", "second\twith tab"}));

    // The limit itself is still allowed: 10000 bytes stay, 10001 are emptied to a file of size 0.
    for (auto [size, emptied] : {std::pair{10000, false}, std::pair{10001, true}}) {
        WriteFile(file, std::string(size, 'x'));
        UPDTLogRotate();
        EXPECT_EQ(vemo::test::ReadFile(file)->size(), emptied ? 0u : size_t(size)) << size;
    }
    vemo::test::RemoveTree(file);
    // Rotating a log that does not exist must not create it.
    UPDTLogRotate();
    EXPECT_FALSE(vemo::test::Exists(file));
}

// Each line carries the local time of the clock, also past what a 32-bit
// time_t holds.
TEST(UpdtLog, LinesStampedByTheClock)
{
    const char *file = "/var/log/vemoupdate.log";
    // A fixed zone makes the expected local times the same on every box.
    setenv("TZ", "UTC0", 1);
    tzset();
    // A signed 32-bit time_t ends at 2147483647, in January 2038, so the last two cases lie beyond
    // it. The third also crosses a leap day: 2040 has 31 + 29 = 60 days before 1 March.
    const struct {
        long long now;
        const char *line;
    } cases[] = {
        {1700000000, "2023/11/14 22:13:20\tnow"},
        {2208988800, "2040/01/01 00:00:00\tnow"},
        {2214218096, "2040/03/01 12:34:56\tnow"},
    };
    for (const auto &c : cases) {
        vemo::test::RemoveTree(file);
        vemo::test::FreezeClock(c.now);
        UPDTLogAppend("now");
        EXPECT_EQ(vemo::test::ReadFile(file).value_or(""), std::string(c.line) + "\n");
    }
    vemo::test::ReleaseClock();
}

TEST(UpdtExitCode, MessageKeysOfEveryCode)
{
    // A sample of codes with their exact keys; the loop after it asks only for a non-empty key
    // from 0 to 50. Codes may share a key, as 5 and 19 do, so a key does not lead back to one
    // code.
    const std::map<int, std::string> keys = {{0, "upgrade_success"},
                                             {3, "error_dirop"},
                                             {5, "error_bootmediaop"},
                                             {7, "error_read_patch_ver"},
                                             {12, "error_company"},
                                             {16, "error_bootmedia_space"},
                                             {19, "error_bootmediaop"},
                                             {20, "error_update_unknown"},
                                             {23, "error_memory"},
                                             {26, "error_patch"},
                                             {33, "error_patch"},
                                             {41, "error_apply_lock"},
                                             {48, "error_upgrade_local_volume_abnormal"},
                                             {49, "error_ha_is_not_healthy"},
                                             {50, "error_update_unknown"}};
    for (auto &[code, key] : keys) EXPECT_EQ(gszUPDTExitCodeKey[code], key) << code;
    for (int i = 0; i <= 50; i++) EXPECT_STRNE(gszUPDTExitCodeKey[i], "") << i;
    EXPECT_STREQ(gszUPDTExitCodeKey[51], "");
}

// The simulated box (tools/simbox.d/box.sh) names the updater's exit codes
// with its own copy of the table: the two must agree on every code.
TEST(UpdtExitCode, SimulatedBoxTableMatchesTheUpdaters)
{
    // The sed range needs the function's first line and its closing brace at the start of a line
    // in box.sh. After -c, bash takes "box" as $0 and the path as $1.
    const std::string box = vemo::test::SourceDir() + "/tools/simbox.d/box.sh";
    // Only the table's function is taken from the script, not the script run.
    const std::string script =
        "eval \"$(sed -n '/^exit_key() {/,/^}/p' \"$1\")\"\n"
        "for i in $(seq 0 51); do exit_key \"$i\"; done\n";
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    ASSERT_EQ(vemo::RunCommand({"/bin/bash", "-c", script, "box", box}, opt), 0);
    std::vector<std::string> lines;
    for (size_t pos = 0, nl; (nl = out.find('\n', pos)) != std::string::npos; pos = nl + 1)
        lines.push_back(out.substr(pos, nl - pos));
    // Codes 0 to 51 print 52 lines, which must equal UPDT_ERR_LAST + 2: the extra one is the
    // answer to an unknown code. A new last code therefore needs the 51 in the script raised too.
    // Stopping here also keeps the indexing below within the list.
    ASSERT_EQ(lines.size(), static_cast<size_t>(UPDT_ERR_LAST + 2)) << out;
    for (int code = 0; code <= UPDT_ERR_LAST; code++)
        EXPECT_EQ(lines[code], gszUPDTExitCodeKey[code]) << "exit code " << code;
    EXPECT_EQ(lines[UPDT_ERR_LAST + 1], "not an updater code");
}
