// The plain update, run from the directory of an unpacked patch: the
// patch directory, the analyse with its outcomes and advice, the MTD buffer
// calls, the boot-loader script and the run tail. These boxes have no boot
// medium, so every run that passes the analyse ends where the installer of
// its model first touches it (whole runs on a simulated box: usb_road_test).
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include "updater_fixture.h"

using namespace updt_test;
using vemo::test::FakeTool;
using vemo::test::SyslogCapture;

namespace {

const char kPatchDir[] = "/tmp/patch";

// The one-line listings of sfdisk for partitions 1 and 3 of /dev/hda.
void InstallSfdisk(unsigned long long sysSectors, unsigned long long dataStart)
{
    std::string shell =
        "case \"$3\" in\n"
        "-N1) echo \"/dev/hda1 63 999 " +
        std::to_string(sysSectors) +
        " 83 Linux\" ;;\n"
        "-N3) echo \"/dev/hda3 " +
        std::to_string(dataStart) +
        " 9999999 8000000 83 Linux\" ;;\n"
        "esac";
    vemo::test::FakeToolOptions opt;
    opt.shell = shell;
    vemo::test::InstallFakeTool("/sbin/sfdisk", opt);
}

class PlainUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        vemo::test::MakeDirs("/initrd");  // booted normally
        WriteSystem("/", system_);
        vemo::test::RemoveTree(kPatchDir);
        program_ = InstallUpdaterIn(kPatchDir);
        InstallSfdisk(4980418, 4980544);
    }

    RunResult Run(const std::vector<std::string> &args = {}) { return RunUpdater(args, program_); }

    Version system_;  // 4.2, build 3700
    std::string program_;
};

std::string AdviceLine(const std::string &text) { return "extramsg=\"" + text + "\"\n"; }

// In the child: system call 405 with the argument `arg` fails with EPERM,
// as on a kernel whose MTD driver refuses it.
void Refuse405(unsigned arg)
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 405, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arg, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog prog = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
        _exit(120);
}

}  // namespace

TEST_F(PlainUpdate, AnalysedPatchReachesTheFlashInstaller)
{
    Version patch;
    patch.build = 3800;
    WritePatch(kPatchDir, patch);
    SyslogCapture log;
    RunResult r = Run();
    EXPECT_EQ(r.status, 18);
    EXPECT_EQ(Progress(), "P:-18:      ");
    EXPECT_EQ(UpdateLogEvents(), (std::vector<std::string>{"Start of the update...",
                                                           "Upgrade from version 4.2.0.3700 to version 4.2.0.3800",
                                                           "Failed to accomplish the update! (errno = 18)"}));

    std::vector<std::string> texts = Texts(log);
    auto at = [&](const std::string &t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
    std::vector<std::string> order = {
        "Start of the updater...",
        "This is X86 platform",
        "This is junior, gszDevMtdPartition=[/dev/mtd5]",
        "orgBuildNumber = 3700, newBuildNumber=3800",
        "fail to malloc mtd driver buffer, error = 38, Function not implemented",
        "fail to get partition info",
        "Failed to accomplish the update! (errno = 18)",
    };
    for (size_t i = 0; i < order.size(); i++) {
        ASSERT_LT(at(order[i]), static_cast<long>(texts.size())) << order[i] << "\n" << log.Joined();
        if (i) {
            EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i];
        }
    }
    // The kernel lacks call 405: reserving and releasing both log it.
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "fail to malloc mtd driver buffer, error = 38, Function not implemented"),
              2);
    EXPECT_TRUE(log.Contains("Skip bootloader update, no uboot_do_upd.sh exists"));
}

TEST_F(PlainUpdate, AnalyseOutcomesAndTheirAdvice)
{
    const std::string kTooOld4 = "Please upgrade to VOS 4.0 first.";
    const std::string kTooOld2 = "Please upgrade to VOS 2.2 first.";
    const std::string kSysVolume =
        "System volume is insufficient to extract upgrade patch, please backup all files and "
        "restore to factory default.";
    struct Case {
        const char *what;
        Version sys;
        Version patch;
        bool writePatch;
        int exit;
        std::string advice;  // empty: no message file
        std::string line;
    };
    Version base, newer = base, otherModel = base, caseModel = base, v399 = base, v200 = base, v1 = base;
    newer.build = 3800;
    otherModel = newer;
    otherModel.unique = "vemo_arm";
    caseModel = newer;
    caseModel.unique = "VEMO_X86_DS";
    v399.major = 3;
    v399.minor = 99;
    v200.major = 2;
    v200.minor = 0;
    v1.major = 1;
    const Case cases[] = {
        {"no VERSION in the patch", base, newer, false, 7, "", "the file [/tmp/patch/VERSION]"},
        {"the same build", base, base, true, 10, "", "orgBuildNumber = 3700, newBuildNumber=3700"},
        {"another model", base, otherModel, true, 12, "", "Org Unique = [vemo_x86_ds], New Unique=[vemo_arm]"},
        {"the model compared without regard to case", base, caseModel, true, 18, "", ""},
        {"a system of 3.99", v399, newer, true, 20, kTooOld4, "orgVOSVersion=399"},
        {"a system of 2.0", v200, newer, true, 20, kTooOld2, "orgVOSVersion=200"},
        {"a system of major 1", v1, newer, true, 13, "", "orgMajorVersion=1, patch version: 4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteSystem("/", c.sys);
        vemo::test::RemoveTree(std::string(kPatchDir) + "/VERSION");
        if (c.writePatch) WritePatch(kPatchDir, c.patch);
        vemo::test::RemoveTree("/tmp/update.message");
        SyslogCapture log;
        RunResult r = Run();
        EXPECT_EQ(r.status, c.exit);
        char last[32];
        snprintf(last, sizeof last, "%c:%d:      ", c.exit == 18 ? 'P' : 'A', -c.exit);
        EXPECT_EQ(Progress(), last);
        if (!c.line.empty()) {
            EXPECT_TRUE(HasText(log, c.line)) << log.Joined();
        }
        if (c.exit != 18) {
            EXPECT_TRUE(log.Contains("fail to analyze, error = " + std::to_string(c.exit) + ", "));
        }
        EXPECT_EQ(vemo::test::ReadFile("/tmp/update.message"),
                  c.advice.empty() ? std::nullopt : std::optional(AdviceLine(c.advice)));
    }

    // The system partition: 4980418 sectors hold the patch; 100000 do not.
    Version big = newer;
    WriteSystem("/", base);
    WritePatch(kPatchDir, big);
    InstallSfdisk(100000, 4980544);
    SyslogCapture log;
    EXPECT_EQ(Run().status, 16);
    EXPECT_EQ(Advice(), AdviceLine(kSysVolume));
    EXPECT_TRUE(HasText(log, "System Partition is not sufficient. (50000 < 310240)")) << log.Joined();
}

TEST_F(PlainUpdate, RoomForThePackagesOnAnInternalVolume)
{
    Version patch;
    patch.build = 3800;
    patch.package = 1500;  // needs 3000 kilobytes
    WritePatch(kPatchDir, patch);
    const std::string kRoom =
        "Insufficient capacity for update. Please make sure the volume has at least 3.00 MB "
        "available.";

    // Only an external volume: nothing to check.
    vemo::test::MountTmpfs("/volumeUSB1/usbshare", 1 << 20);
    {
        SyslogCapture log;
        EXPECT_EQ(Run().status, 18);
        EXPECT_FALSE(log.Contains("internal volume"));
    }

    // A small internal volume.
    vemo::test::MountTmpfs("/volume1", 2 << 20);
    {
        SyslogCapture log;
        EXPECT_EQ(Run().status, 16);
        EXPECT_EQ(Advice(), AdviceLine(kRoom));
        EXPECT_TRUE(HasText(log, "[CheckPackageSize] Find [2] internal volume, external volume count= [1]"))
            << log.Joined();
        EXPECT_TRUE(HasText(log, "CheckPackageSize, err=-1"));
    }

    // A second internal volume with room.
    vemo::test::MountTmpfs("/volume2", 8 << 20);
    {
        SyslogCapture log;
        EXPECT_EQ(Run().status, 18);
        EXPECT_TRUE(HasText(log, "[CheckPackageSize] Find [3] internal volume, external volume count= [1]"))
            << log.Joined();
        EXPECT_TRUE(HasText(log, "CheckPackageSize, err=0"));
    }
}

TEST_F(PlainUpdate, GroupUpdateAndBootImagesOnlySkipTheAnalyse)
{
    // No VERSION at all: the analyse would fail with 7.
    vemo::test::MountTmpfs("/volume1", 1 << 20);
    for (auto args : {std::vector<std::string>{"-g"}, std::vector<std::string>{"-r", "/volume1"}}) {
        SyslogCapture log;
        EXPECT_EQ(Run(args).status, 18) << args[0];
        EXPECT_FALSE(log.Contains("the file [")) << args[0];
    }
}

TEST_F(PlainUpdate, UsbBootModelReachesTheBootDeviceInstaller)
{
    vemo::test::MountTmpfs("/proc/sys/kernel");
    WriteFile("/proc/sys/kernel/vemo_dyn_module", "1\n");
    Version patch;
    patch.build = 3800;
    WritePatch(kPatchDir, patch);
    SyslogCapture log;
    EXPECT_EQ(Run().status, 21);
    EXPECT_EQ(Progress(), "P:-21:      ");
    EXPECT_TRUE(HasText(log, "The VemoBoot partitions exist."));
    // This box has no boot device to mount.
    EXPECT_TRUE(HasText(log, "fail to unlock boot partition")) << log.Joined();
    EXPECT_FALSE(log.Contains("This is junior"));
}

TEST_F(PlainUpdate, BareProgramNameWorksInTheVolumesUpdateFolder)
{
    std::string bin = "/tmp/bin";
    InstallUpdaterIn(bin);
    vemo::test::RemoveTree("/volume1/upd@te");
    {
        SyslogCapture log;
        RunResult r = RunUpdater({}, bin + "/updater", "updater", bin);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(Progress(), "A:-3:      ");
        EXPECT_TRUE(HasText(log, "fail to chdir, errno = 2, No such file or directory")) << log.Joined();
        EXPECT_EQ(UpdateLogEvents(),
                  (std::vector<std::string>{"Start of the update...", "Failed to accomplish the update! (errno = 3)"}));
    }
    Version patch;
    patch.build = 3801;
    vemo::test::MountTmpfs("/volume2", 8 << 20);
    WritePatch("/volume2/upd@te", patch);
    vemo::test::RemoveTree("/var/log/vemoupdate.log");
    RunResult r = RunUpdater({"-v", "/volume2"}, bin + "/updater", "updater", bin);
    EXPECT_EQ(r.status, 18);
    std::vector<std::string> events = UpdateLogEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], "Upgrade from version 4.2.0.3700 to version 4.2.0.3801");
}

TEST_F(PlainUpdate, VolumeOptionsNeedAMountedDataVolume)
{
    Version patch;
    patch.build = 3800;
    WritePatch(kPatchDir, patch);
    vemo::test::MountTmpfs("/volume1", 8 << 20);
    vemo::test::MountTmpfs("/volume3", 1 << 20);
    ASSERT_EQ(mount(nullptr, "/volume3", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << strerror(errno);
    vemo::test::MountTmpfs("/volumeUSB1/usbshare", 1 << 20);
    vemo::test::MakeDirs("/volume4");
    const std::vector<std::string> refused[] = {
        {"-v", "/volume9"},              // not there
        {"-v", "/volume4"},              // a folder of the root file system
        {"-r", "/volume1/upd@te"},       // inside a volume, not its root
        {"-v", "/volume3"},              // mounted read-only
        {"-v", "/volumeUSB1/usbshare"},  // a USB disk
        {"-r", "/tmp"},
    };
    for (const auto &args : refused) {
        SCOPED_TRACE(args[1]);
        vemo::test::RemoveTree("/var/log/vemoupdate.log");
        SyslogCapture log;
        EXPECT_EQ(Run(args).status, 16);
        EXPECT_EQ(Progress(), "A:-16:      ");
        EXPECT_TRUE(HasText(log, "[" + args[1] + "] is not a mounted data volume")) << log.Joined();
        EXPECT_FALSE(log.Contains("fail to get partition info"));
        EXPECT_FALSE(log.Contains("Upgrade from version"));
    }
    EXPECT_EQ(vemo::test::ListDir("/volume4"), std::vector<std::string>{});
    EXPECT_FALSE(vemo::test::Exists("/volume9"));

    // A mounted internal volume, also named with a trailing slash, passes
    // on to the boot images (none on this box).
    for (const char *volume : {"/volume1", "/volume1/"}) {
        EXPECT_EQ(Run({"-v", volume}).status, 18) << volume;
        EXPECT_EQ(Run({"-r", volume}).status, 18) << volume;
    }
}

TEST_F(PlainUpdate, BootLoaderScriptRunsInThePatchDirectory)
{
    Version patch;
    patch.build = 3800;
    WritePatch(kPatchDir, patch);
    // Its own exit status is not examined.
    WriteFile(std::string(kPatchDir) + "/uboot_do_upd.sh",
              "echo \"$PWD $0\" > /tmp/uboot.ran\ngrep buildnumber ./VERSION >> /tmp/uboot.ran\nexit 5\n", 0644);
    SyslogCapture log;
    EXPECT_EQ(Run().status, 18);
    EXPECT_EQ(vemo::test::ReadFile("/tmp/uboot.ran"), "/tmp/patch /tmp/patch/uboot_do_upd.sh\nbuildnumber=\"3800\"\n");
    EXPECT_FALSE(log.Contains("Skip bootloader update"));
}

TEST_F(PlainUpdate, RefusedMtdDriverBuffer)
{
#if !(defined(__x86_64__) && !defined(__ILP32__))
    // An i386 build for a kernel other than the box's makes no call to
    // refuse: the number is another call of that kernel's table, so the
    // buffer counts as absent (ENOSYS), as on any kernel without it.
    GTEST_SKIP() << "no MTD driver buffer call in this build";
#endif
    const std::string kReboot = "Please reboot the system and upgrade immediately.";
    Version patch;
    patch.build = 3800;
    WritePatch(kPatchDir, patch);

    // Not reserved: code 23 before the boot images are touched.
    {
        SyslogCapture log;
        RunResult r = RunUpdater({}, program_, "", "", [] { Refuse405(1); });
        EXPECT_EQ(r.status, 23);
        EXPECT_EQ(Progress(), "A:-23:      ");
        EXPECT_EQ(Advice(), AdviceLine(kReboot));
        EXPECT_TRUE(HasText(log, "fail to malloc mtd driver buffer, error = 1, Operation not permitted"));
        EXPECT_FALSE(log.Contains("fail to get partition info"));
    }
    // Not released after an earlier failure: the advice is added, the
    // earlier code stays.
    vemo::test::RemoveTree("/tmp/update.message");
    {
        SyslogCapture log;
        RunResult r = RunUpdater({}, program_, "", "", [] { Refuse405(0); });
        EXPECT_EQ(r.status, 18);
        EXPECT_EQ(Progress(), "P:-18:      ");
        EXPECT_EQ(Advice(), AdviceLine(kReboot));
        EXPECT_TRUE(HasText(log, "Failed to accomplish the update! (errno = 18)"));
    }
}
