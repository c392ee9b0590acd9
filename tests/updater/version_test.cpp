// Version records, their comparison, the capacity checks of the system
// partition and of the volumes, and the analyse step in the process.
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "updater_fixture.h"
#include "updater/updt_globals.h"
#include "updater/reports/updt_report.h"
#include "updater/analyse/updt_version.h"

using namespace updt_test;
using vemo::test::SyslogCapture;

namespace {

// The patch tests write their VERSION file into this directory, and the expected log lines spell
// the path out as /tmp/patch/VERSION, so changing it means changing those strings too.
const char kPatchDir[] = "/tmp/patch";

// Puts a shell script in place of /sbin/sfdisk that picks its answer by the third argument, -N1 or
// -N3. Both parameters are shell commands and not output text, so "true" gives a tool that
// succeeds and prints nothing.
void InstallSfdisk(const std::string &part1, const std::string &part3)
{
    std::string shell = "case \"$3\" in\n-N1) " + part1 + " ;;\n-N3) " + part3 + " ;;\nesac";
    vemo::test::FakeToolOptions opt;
    opt.shell = shell;
    vemo::test::InstallFakeTool("/sbin/sfdisk", opt);
}

// Builds the echo command for one partition line. The start is the second field and the size the
// fourth, both in sectors; the third field is fixed at 1 whatever the other two are.
std::string Listing(const char *dev, unsigned long long start, unsigned long long size)
{
    return "echo \"" + std::string(dev) + " " + std::to_string(start) + " 1 " + std::to_string(size) + " 83 Linux\"";
}

}  // namespace

TEST(UpdtGetPatchVersion, RecordAndFailures)
{
    Version v;
    v.minor = 105;  // counts as 5
    // This is above the 32-bit range, so the check below fails if the size is cut to 32 bits on
    // its way into the record.
    v.extract = 5000000000LL;
    WritePatch(kPatchDir, v);
    UPDTPatchVersion rec = {};
    int err = 0;
    ASSERT_EQ(UPDTGetPatchVersion(kPatchDir, &rec, &err), 0);
    EXPECT_STREQ(rec.unique, "vemo_x86_ds");
    // 4 * 100 + 5; an unreduced minor of 105 would give 505.
    EXPECT_EQ(rec.version, 405);
    EXPECT_EQ(rec.buildnumber, 3700);
    EXPECT_EQ(rec.extractsize, 5000000000LL);
    EXPECT_EQ(rec.packageextractsize, 1000);
    EXPECT_EQ(rec.indexdbextractsize, 100);

    std::string full = PatchText(Version{});
    // Cuts out the line that holds the first match of the key. "extractsize=" is also the tail of
    // the package and indexdb keys, so the plain key has to come first in the text. A key that is
    // absent would double the text instead of shortening it, as the search results then wrap round
    // to offset 0.
    auto without = [&](const std::string &key) {
        size_t at = full.find(key + "=");
        return full.substr(0, at) + full.substr(full.find('\n', at) + 1);
    };
    // Each row breaks one thing. The first has complete content, so only mode 0200, which has no
    // read bits, can cause the refusal. An empty line means that nothing may be logged, which
    // holds for the missing unique key with its own error 9. The last row has all keys and a
    // nonzero build, but its version is 0 * 100 + 99 = 99; the message lists build, major and
    // minor.
    const struct {
        std::string content;
        mode_t mode;
        int err;
        std::string line;
    } cases[] = {
        {full, 0200, 7, "the file [/tmp/patch/VERSION]"},
        {"", 0644, 7, "the file [/tmp/patch/VERSION]"},
        {without("unique"), 0644, 9, ""},
        {without("majorversion"), 0644, 7, "Fail to read new major version"},
        {without("minorversion"), 0644, 7, "Fail to read new minor version"},
        {without("buildphase"), 0644, 7, "Fail to read new build phase"},
        {without("buildnumber"), 0644, 7, "Fail to read new build number"},
        {without("extractsize"), 0644, 7, "Fail to get patch size"},
        {without("packageextractsize"), 0644, 7, "Fail to get package size"},
        {without("indexdbextractsize"), 0644, 7, "Fail to get indexdb size"},
        {"unique=x\nmajorversion=0\nminorversion=99\nbuildphase=0\nbuildnumber=1\n"
         "extractsize=1\npackageextractsize=1\nindexdbextractsize=1\n",
         0644, 7, "bad buildnumber or version of patch in [/tmp/patch/VERSION]: 1, 0, 99"},
    };
    for (auto &c : cases) {
        WriteFile(std::string(kPatchDir) + "/VERSION", c.content, c.mode);
        SyslogCapture log;
        // Reset in each round, since most cases expect 7 and a value left by the case before would
        // hide a reader that sets no error.
        err = 0;
        EXPECT_EQ(UPDTGetPatchVersion(kPatchDir, &rec, &err), -1) << c.line;
        EXPECT_EQ(err, c.err) << c.line;
        if (c.line.empty()) {
            EXPECT_TRUE(log.Lines().empty()) << log.Joined();
        } else {
            EXPECT_TRUE(HasText(log, c.line)) << c.line << "\n" << log.Joined();
        }
    }
    vemo::test::RemoveTree(kPatchDir);
    // With the whole directory gone the error is the same 7 as for an unreadable or empty file.
    err = 0;
    EXPECT_EQ(UPDTGetPatchVersion(kPatchDir, &rec, &err), -1);
    EXPECT_EQ(err, 7);
}

TEST(UpdtGetSysVersion, RecordAndFailures)
{
    Version v;
    v.phase = 2;
    WriteSystem("/tmpRoot", v);
    UPDTSysVersion rec = {};
    int err = 0;
    ASSERT_EQ(UPDTGetSysVersion("/tmpRoot", &rec, &err), 0);
    EXPECT_STREQ(rec.unique, "vemo_x86_ds");
    EXPECT_EQ(rec.version, 402);
    EXPECT_EQ(rec.buildphase, 2);

    SyslogCapture log;
    // Replaces the file by one without a company key. A failure here gives error 8, while failures
    // in VERSION give 6.
    WriteFile("/tmpRoot/etc.defaults/vemoinfo.conf", "maxdisks=4\n");
    EXPECT_EQ(UPDTGetSysVersion("/tmpRoot", &rec, &err), -1);
    EXPECT_EQ(err, 8);
    EXPECT_TRUE(HasText(log, "fail to read company in /tmpRoot//etc.defaults/vemoinfo.conf")) << log.Joined();

    // Brings vemoinfo.conf back to a good state, so that the next refusal can only come from
    // VERSION.
    WriteSystem("/tmpRoot", v);
    WriteFile("/tmpRoot/etc.defaults/VERSION", "majorversion=4\nminorversion=2\nbuildnumber=3700\n");
    EXPECT_EQ(UPDTGetSysVersion("/tmpRoot", &rec, &err), -1);
    EXPECT_EQ(err, 6);
    EXPECT_TRUE(HasText(log, "fail to read buildphase in /tmpRoot//etc.defaults/VERSION"));

    // All keys are present and the version is 402, so the build number of 0 alone causes the
    // refusal, with a different message from that of a missing key.
    WriteFile("/tmpRoot/etc.defaults/VERSION", "majorversion=4\nminorversion=2\nbuildphase=0\nbuildnumber=0\n");
    EXPECT_EQ(UPDTGetSysVersion("/tmpRoot", &rec, &err), -1);
    EXPECT_EQ(err, 6);
    EXPECT_TRUE(HasText(log, "bad buildnumber or version of system in [/tmpRoot//etc.defaults/VERSION]: 0, 4, 2"));
}

// Both readers take a number's leading digits and ignore what follows;
// a value without a leading digit (a sign, a blank) or above 32 bits is
// refused like a missing key.
TEST(UpdtVersionReaders, NumbersAreTheirLeadingDigits)
{
    const struct {
        std::string build;
        int32_t value;  // 0: refused
    } cases[] = {
        {"3700", 3700}, {"3700x", 3700}, {"\"3700 \"", 3700}, {"3700.1", 3700}, {"-5", 0},
        {"+5", 0},      {"\" 5\"", 0},   {"\"\"", 0},         {"x3700", 0},     {"4294967296", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.build);
        // Swaps the value on the buildnumber line and keeps the newline and all that follows. The
        // value goes in raw, so the quotes in the table reach the file. The line must end in a
        // newline, or substr would throw.
        auto withBuild = [&](const std::string &text) {
            size_t at = text.find("buildnumber=");
            return text.substr(0, at) + "buildnumber=" + c.build + text.substr(text.find('\n', at));
        };
        WriteFile(std::string(kPatchDir) + "/VERSION", withBuild(PatchText(Version{})));
        WriteSystem("/tmpRoot", Version{});
        // Has to follow WriteSystem, which sets up the whole root and would put the default
        // VERSION back.
        WriteFile("/tmpRoot/etc.defaults/VERSION", withBuild(VersionText(Version{})));

        // One capture serves both readers; their messages differ, so each can be told apart in the
        // shared log.
        SyslogCapture log;
        UPDTPatchVersion patch = {};
        UPDTSysVersion sys = {};
        int patchErr = 0, sysErr = 0;
        int patchResult = UPDTGetPatchVersion(kPatchDir, &patch, &patchErr);
        int sysResult = UPDTGetSysVersion("/tmpRoot", &sys, &sysErr);
        if (c.value != 0) {
            EXPECT_EQ(patchResult, 0);
            EXPECT_EQ(patch.buildnumber, c.value);
            EXPECT_EQ(sysResult, 0);
            EXPECT_EQ(sys.buildnumber, c.value);
        } else {
            EXPECT_EQ(patchResult, -1);
            EXPECT_EQ(patchErr, 7);
            EXPECT_EQ(sysResult, -1);
            EXPECT_EQ(sysErr, 6);
            EXPECT_TRUE(HasText(log, "Fail to read new build number")) << log.Joined();
            EXPECT_TRUE(HasText(log, "fail to read buildnumber in /tmpRoot//etc.defaults/VERSION")) << log.Joined();
        }
    }

    // The sizes are 64-bit; a signed one is refused.
    Version v;
    v.extract = 5000000000LL;
    std::string text = PatchText(v);
    WriteFile(std::string(kPatchDir) + "/VERSION", text);
    UPDTPatchVersion rec = {};
    int err = 0;
    ASSERT_EQ(UPDTGetPatchVersion(kPatchDir, &rec, &err), 0);
    EXPECT_EQ(rec.extractsize, 5000000000LL);
    // 25 is the length of the text being replaced: 18 for the key, 1 for the equals sign and 6 for
    // the quoted number. The plain extractsize stays valid, so the refusal must name the package
    // size.
    text.replace(text.find("packageextractsize=\"1000\""), 25, "packageextractsize=\"-1000\"");
    WriteFile(std::string(kPatchDir) + "/VERSION", text);
    SyslogCapture log;
    EXPECT_EQ(UPDTGetPatchVersion(kPatchDir, &rec, &err), -1);
    EXPECT_EQ(err, 7);
    EXPECT_TRUE(HasText(log, "Fail to get package size")) << log.Joined();
}

TEST(UpdtCompareVersion, OrderMinimumAndAdvice)
{
    struct Case {
        int sysMajor, sysMinor, sysBuild, patchBuild;
        int skipMin, allowEqual;
        int result, err;
        const char *advice;
    };
    // An equal build gives 10 unless allowEqual is set, and an older one gives 10 even then. Below
    // 4.0 the result is 20 with advice that depends on the system: 2.0 is sent to 2.2 first, 2.1
    // and 3.99 to 4.0. skipMin lifts this for 3.99 but not for 1.99, which is refused with 13 and
    // no advice.
    const Case cases[] = {
        {4, 2, 3700, 3800, 0, 0, 0, 0, nullptr},
        {4, 2, 3700, 3700, 0, 0, -1, 10, nullptr},
        {4, 2, 3700, 3700, 1, 1, 0, 0, nullptr},
        {4, 2, 3700, 3699, 1, 1, -1, 10, nullptr},
        {3, 99, 3700, 3800, 0, 0, -1, 20, "Please upgrade to VOS 4.0 first."},
        {2, 1, 3700, 3800, 0, 0, -1, 20, "Please upgrade to VOS 4.0 first."},
        {2, 0, 3700, 3800, 0, 0, -1, 20, "Please upgrade to VOS 2.2 first."},
        {3, 99, 3700, 3800, 1, 0, 0, 0, nullptr},
        {1, 99, 3700, 3800, 1, 0, -1, 13, nullptr},
        {4, 0, 3700, 3800, 0, 0, 0, 0, nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sysMajor << "." << c.sysMinor << " " << c.sysBuild << " -> "
                                        << c.patchBuild);
        // Both files outlive a call, so they are removed before each case; otherwise the advice or
        // upgrade event of an earlier case would be taken for this one's.
        vemo::test::RemoveTree("/tmp/update.message");
        vemo::test::RemoveTree("/var/log/vemoupdate.log");
        UPDTSysVersion sys = {};
        sys.major = c.sysMajor;
        sys.minor = c.sysMinor;
        // The records are filled by hand here, so the combined number must be kept in step with
        // major and minor: 3.99 becomes 399, just below the 400 of 4.0.
        sys.version = c.sysMajor * 100 + c.sysMinor;
        sys.buildnumber = c.sysBuild;
        UPDTPatchVersion patch = {};
        patch.major = 4;
        patch.minor = 2;
        patch.version = 402;
        patch.buildnumber = c.patchBuild;
        int err = 0;
        EXPECT_EQ(UPDTCompareVersion(&sys, &patch, c.skipMin, c.allowEqual, &err), c.result);
        EXPECT_EQ(err, c.err);
        // Without advice the expected value is nullopt and not an empty string, so a message file
        // written without need fails the case.
        EXPECT_EQ(vemo::test::ReadFile("/tmp/update.message"),
                  c.advice ? std::optional("extramsg=\"" + std::string(c.advice) + "\"\n") : std::nullopt);
        // An accepted comparison logs exactly one event, such as "Upgrade from version 4.2.0.3700
        // to version 4.2.0.3800"; a refused one must log none.
        std::vector<std::string> events = UpdateLogEvents();
        if (c.result == 0)
            EXPECT_EQ(events, std::vector<std::string>{"Upgrade from version " + std::to_string(c.sysMajor) + "." +
                                                       std::to_string(c.sysMinor) + ".0." + std::to_string(c.sysBuild) +
                                                       " to version 4.2.0." + std::to_string(c.patchBuild)});
        else EXPECT_TRUE(events.empty());
    }
}

TEST(UpdtCompareBuildPhase, DottedFieldsAndWords)
{
    // The first differing field decides, before length counts: 1.beta.2 is below 1.rc although it
    // has more fields. If all shared fields are equal, the longer string is greater. Case is
    // ignored, and the unknown word x ranks equal to 0.
    const struct {
        const char *a, *b;
        int result;
    } cases[] = {
        {"1.beta.2", "1.rc", -1}, {"1.rc", "1.beta.2", 1}, {"1.alpha", "1.beta", -1},
        {"2", "1.9", 1},          {"1.2", "1.2", 0},       {"1.2.1", "1.2", 1},
        {"1.2", "1.2.1", -1},     {"", "1", -1},           {"1", "", 1},
        {"RC", "rc", 0},          {"1.x", "1.0", 0},
    };
    for (auto &c : cases) EXPECT_EQ(UPDTCompareBuildPhase(c.a, c.b), c.result) << c.a << " vs " << c.b;
    // A null pointer compares as equal, unlike the empty string, which is below "1".
    EXPECT_EQ(UPDTCompareBuildPhase(nullptr, "1"), 0);
}

TEST(UpdtCheckSysPartitionSize, SingleDiskLayouts)
{
    // The check asks for 10240 kilobytes on top of the need: 351191 + 10240 = 361431 just fits,
    // and one more does not. Partition 3 starting at sector 1333332 still allows growth, 1333331
    // does not. Without growth the size is sectors / 2, so 530082 gives 265041, which is less than
    // 255002 + 10240 = 265242.
    const struct {
        unsigned long long sectors, dataStart;
        int64_t need;
        int result;
        const char *line;
    } cases[] = {
        // A resizable layout grows to 361431 kilobytes.
        {530082, 1333332, 351191, 1, nullptr},
        {530082, 1333332, 351192, 0, "System Partition is not sufficient. (361431 < 361432)"},
        {273042, 1333332, 351191, 1, nullptr},
        // Partition 3 too early: the partition keeps its size.
        {530082, 1333331, 100000, 1, "System Partition is not resizeable. (1333331)"},
        {530082, 1333331, 255002, 0, "System Partition is not sufficient. (265041 < 265242)"},
        {4980418, 4980544, 300000, 1, nullptr},
    };
    for (auto &c : cases) {
        InstallSfdisk(Listing("/dev/hda1", 63, c.sectors), Listing("/dev/hda3", c.dataStart, 8000000));
        SyslogCapture log;
        EXPECT_EQ(UPDTCheckSysPartitionSize(c.need), c.result) << c.sectors << " " << c.need;
        if (c.line) {
            EXPECT_TRUE(HasText(log, c.line)) << log.Joined();
        }
    }
    // sfdisk lists nothing.
    InstallSfdisk("true", "true");
    SyslogCapture log;
    EXPECT_EQ(UPDTCheckSysPartitionSize(1), 0);
    EXPECT_TRUE(HasText(log, "RCPartitionConfigs(/dev/hda1) failed"));
    EXPECT_EQ(UPDTIsSysPartitionResizable(530082), 0);
    EXPECT_TRUE(HasText(log, "RCPartitionConfigs(/dev/hda3) failed"));
}

TEST(UpdtCheckSysPartitionSize, RaidModelMeasuresMd0)
{
    // supportraid="yes" makes the check open /dev/md0 instead of asking sfdisk about a partition.
    WriteSystem("/", Version{}, "supportraid=\"yes\"\n");
    {
        // This block has to run before the node is made below, as it needs /dev/md0 to be absent.
        SyslogCapture log;
        EXPECT_EQ(UPDTCheckSysPartitionSize(1), 0);
        EXPECT_TRUE(HasText(log, "Failed to open [/dev/md0]"));
    }
    vemo::test::AddLoopDevices();
    const char *image = "/tmp/md0.img";
    int img = open(image, O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(img, 0);
    ASSERT_EQ(ftruncate(img, 64LL << 20), 0);  // 65536 kilobytes
    close(img);
    vemo::test::LoopDevice loop(image);
    ASSERT_TRUE(loop.Ok());
    // Major 7 is the Linux loop driver, so this node named md0 opens the loop device over the
    // image and reports its 64 MiB.
    ASSERT_EQ(mknod("/dev/md0", S_IFBLK | 0600, makedev(7, loop.Number())), 0);

    // The same 10240 kilobytes of reserve apply here: a need of 55296 fills the 65536 exactly, and
    // 55297 is one too many.
    EXPECT_EQ(UPDTCheckSysPartitionSize(65536 - 10240), 1);
    EXPECT_EQ(UPDTCheckSysPartitionSize(65536 - 10239), 0);
}

TEST(CheckPackageSize, NetworkInstallChecksTheSystemOnDisk)
{
    // CheckPackageSize takes no directory argument; it finds the patch through this global.
    snprintf(gszPatchDir, sizeof gszPatchDir, "%s", kPatchDir);
    // The partition is large enough for the patch, so the capacity check cannot be what refuses it
    // below.
    InstallSfdisk(Listing("/dev/hda1", 63, 4980418), Listing("/dev/hda3", 4980544, 8000000));
    // The fakes record their command lines and mount nothing, so the tree written to /tmpRoot
    // stands in for the system on disk.
    auto mount = vemo::test::InstallFakeTool("/bin/mount");
    auto umount = vemo::test::InstallFakeTool("/bin/umount");
    Version running, disk, patch;
    // The patch build 3800 lies between the running 3500 and the 3900 on disk. It passes against
    // the running system, so error 10 can only come from the comparison with the disk.
    running.build = 3500;
    disk.build = 3900;
    patch.build = 3800;
    WriteSystem("/", running);
    WriteSystem("/tmpRoot", disk);
    WritePatch(kPatchDir, patch);

    UPDTPatchVersion rec;
    EXPECT_EQ(CheckPackageSize(1, &rec), 10);  // older than the system on disk
    // The caller's record is filled in even though the patch is refused.
    EXPECT_EQ(rec.buildnumber, 3800);
    EXPECT_EQ(mount.CommandLines(), std::vector<std::string>{"/dev/sda1 /tmpRoot"});
    // The unmount must happen on the refused path too.
    EXPECT_EQ(umount.CommandLines(), std::vector<std::string>{"-f /tmpRoot"});

    // An equal build on disk is allowed; a plain install does not look at it.
    disk.build = 3800;
    WriteSystem("/tmpRoot", disk);
    EXPECT_EQ(CheckPackageSize(1, &rec), 0);
    // Drops the calls of the two network installs, so that the checks below see only what comes
    // after.
    mount.Clear();
    umount.Clear();
    // Back to a build that would be refused if it were read, so the 0 below shows that the plain
    // install never compared with it.
    disk.build = 3900;
    WriteSystem("/tmpRoot", disk);
    EXPECT_EQ(CheckPackageSize(0, &rec), 0);
    EXPECT_TRUE(mount.Calls().empty());
    EXPECT_TRUE(umount.Calls().empty());

    // A failure before the disk is looked at still unmounts during a network install.
    vemo::test::RemoveTree(std::string(kPatchDir) + "/VERSION");
    // The patch reader's error 7 is passed on as the return value. It comes before the mount,
    // hence no mount call, yet the unmount is still issued.
    EXPECT_EQ(CheckPackageSize(1, &rec), 7);
    EXPECT_TRUE(mount.Calls().empty());
    EXPECT_EQ(umount.CommandLines(), std::vector<std::string>{"-f /tmpRoot"});
}
