// The -d mode: during a network install the patch given with -d is checked
// against the system found on disk, mounted at /tmpRoot.
#include <sys/stat.h>

#include "updater_fixture.h"

using namespace updt_test;
using vemo::test::FakeTool;
using vemo::test::SyslogCapture;

namespace {

const char kPatchDir[] = "/tmp/patch";

class CheckDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        vemo::test::RemoveTree("/initrd");  // a network install
        vemo::test::RemoveTree("/tmpRoot");
        vemo::test::RemoveTree(kPatchDir);
        vemo::test::MakeDirs(kPatchDir);
        mount_ = vemo::test::InstallFakeTool("/bin/mount");
        umount_ = vemo::test::InstallFakeTool("/bin/umount");
    }

    RunResult Check() { return RunUpdater({"-d", kPatchDir}); }

    FakeTool mount_, umount_;
};

}  // namespace

TEST_F(CheckDisk, OutcomesOfTheComparison)
{
    Version disk;  // 4.2, build 3700
    struct Case {
        // With diskSystem false, /tmpRoot is left without a system. With patchUnique false, the
        // first line of the patch's VERSION is dropped. An empty line means the syslog is not
        // checked.
        const char *what;
        bool diskSystem;
        Version patch;
        int patchMode;
        bool patchUnique;
        int exit;
        const char *line;
    };
    // Each copy departs from the disk's version in one field, so the exit code can be pinned on
    // that field: build 3699 against 3700 gives 10, while major 1 with the build still 3700 gives
    // 13.
    Version same = disk, older = disk, newer = disk, oldMajor = disk;
    older.build = 3699;
    newer.build = 3800;
    oldMajor.major = 1;
    const Case cases[] = {
        {"an equal build is allowed", true, same, 0644, true, 0, "orgBuildNumber = 3700, newBuildNumber=3700"},
        {"a newer build", true, newer, 0644, true, 0, "orgBuildNumber = 3700, newBuildNumber=3800"},
        {"an older build", true, older, 0644, true, 10, "orgBuildNumber = 3700, newBuildNumber=3699"},
        {"a major version below 2", true, oldMajor, 0644, true, 13, "orgMajorVersion=4, patch version: 1"},
        {"a patch VERSION the owner cannot read", true, same, 0200, true, 7, "the file [/tmp/patch/VERSION]"},
        {"a patch without model id", true, same, 0644, false, 9, ""},
        {"a disk without a readable system passes", false, older, 0644, true, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one sandbox; without this, the row with no disk system would find the one
        // written by the row before it.
        vemo::test::RemoveTree("/tmpRoot");
        if (c.diskSystem) WriteSystem("/tmpRoot", disk);
        std::string text = PatchText(c.patch);
        // Cuts everything up to and including the first newline, so the rest of VERSION stays as
        // it was.
        if (!c.patchUnique) text = text.substr(text.find('\n') + 1);
        WriteFile(std::string(kPatchDir) + "/VERSION", text, c.patchMode);
        // The recorded calls are emptied for each row because the checks below compare the whole
        // list with exactly one command.
        mount_.Clear();
        umount_.Clear();
        vemo::test::RemoveTree("/var/log/vemoupdate.log");
        SyslogCapture log;

        RunResult r = Check();
        EXPECT_EQ(r.status, c.exit);
        if (*c.line) {
            EXPECT_TRUE(HasText(log, c.line)) << log.Joined();
        }
        // Expected in every row, refusals included: whatever the verdict, the root is mounted once
        // and unmounted once.
        EXPECT_EQ(mount_.CommandLines(), std::vector<std::string>{"/dev/sda1 /tmpRoot"});
        EXPECT_EQ(umount_.CommandLines(), std::vector<std::string>{"-f /tmpRoot"});
        // No progress line beyond the start; the upgrade line only on success.
        EXPECT_EQ(Progress(), "A:0:      ");
        std::vector<std::string> events = UpdateLogEvents();
        // The size is tested first, so events[1] is never read from a shorter log. The prefix ends
        // before the patch's version, so it fits both build 3700 and build 3800.
        bool upgradeLine = events.size() == 2 && events[1].rfind("Upgrade from version 4.2.0.3700 to version ", 0) == 0;
        // Exit 0 alone is not enough: the row without a disk system also passes, but must log no
        // upgrade line.
        EXPECT_EQ(upgradeLine, c.exit == 0 && c.diskSystem) << testing::PrintToString(events);
    }
}

TEST_F(CheckDisk, AnOldSystemOnDiskPassesWithoutMinimumAndAdvice)
{
    Version disk;
    disk.major = 3;
    disk.minor = 99;
    WriteSystem("/tmpRoot", disk);
    Version patch;
    patch.build = 3800;
    WritePatch(kPatchDir, patch);
    RunResult r = Check();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(vemo::test::ReadFile("/tmp/update.message"), std::nullopt);
    EXPECT_EQ(UpdateLogEvents(), (std::vector<std::string>{"Start of the update...",
                                                           "Upgrade from version 3.99.0.3700 to version 4.2.0.3800"}));
}

TEST_F(CheckDisk, RootThatCannotBeMountedGivesCode5)
{
    vemo::test::FakeToolOptions failing;
    failing.status = 32;
    // The patch written next is a default one, so the expected 5 comes from the failing mount and
    // not from the version comparison.
    mount_ = vemo::test::InstallFakeTool("/bin/mount", failing);
    WritePatch(kPatchDir, Version{});
    SyslogCapture log;
    RunResult r = Check();
    EXPECT_EQ(r.status, 5);
    EXPECT_TRUE(HasText(log, "mount root partition failed. devPath=/dev/sda1, path=/tmpRoot"));
    EXPECT_TRUE(HasText(log, "fail to mount root partition at /tmpRoot"));
    // The unmount is expected even though the mount failed.
    EXPECT_EQ(umount_.CommandLines(), std::vector<std::string>{"-f /tmpRoot"});
}

TEST_F(CheckDisk, RaidBoxMountsMd0AndAMountedRootIsTakenAsItIs)
{
    // The raid setting goes into the running system at /, not into the one on disk; it moves the
    // expected device from /dev/sda1 to /dev/md0.
    WriteSystem("/", Version{}, "supportraid=\"yes\"\n");
    WriteSystem("/tmpRoot", Version{});
    WritePatch(kPatchDir, Version{});
    RunResult r = Check();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(mount_.CommandLines(), std::vector<std::string>{"/dev/md0 /tmpRoot"});

    // /tmpRoot already holds the system device: no mount command.
    vemo::test::MountTmpfs("/tmpRoot", 0, "/dev/md0");
    // The new tmpfs hides the system written to /tmpRoot earlier, so it has to be written again on
    // top.
    WriteSystem("/tmpRoot", Version{});
    // Drops the /dev/md0 call of the first run, which would otherwise make the check for no calls
    // fail.
    mount_.Clear();
    SyslogCapture log;
    r = Check();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(mount_.Calls().empty());
    EXPECT_TRUE(HasText(log, "already mounted. dev=/dev/md0, path=/tmpRoot")) << log.Joined();
}
