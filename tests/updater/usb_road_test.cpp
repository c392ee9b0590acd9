// The plain update of a USB-boot box, end to end: the simulated box
// (tools/simbox.d/box.sh) makes the box in this test's sandbox and runs the
// patch's updater on it; the cases check what the caller sees (exit code,
// last progress line, update log, advice) and what the box holds afterwards
// (boot device, volume, system partition, boot lock).
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "box_config.h"
#include "private/vemo_fd.h"
#include "private/vemo_run.h"
#include "updater/boot/lock/boot_lock.h"
#include "updater/boot/checksum/checksum_verify.h"
#include "updater_fixture.h"

using namespace updt_test;
using vemo::test::Exists;
using vemo::test::ListDir;

namespace {

const std::string kBoxDir = "/tmp/simbox";
const std::string kPatch = "/volume1/upd@te";

// A fresh box (an earlier one of this process is taken down first), run
// unless --setup-only is among the arguments; what it printed is its
// report.
using Box = box_config::BoxRun;
Box RunBox(const std::vector<std::string> &args) { return box_config::MakeBox(args); }

// A device of the box mounted read-only for the life of the object.
class ReadOnly {
public:
    ReadOnly(const std::string &dev, const std::string &dir) : dir_(dir)
    {
        vemo::test::MakeDirs(dir);
        ok_ = mount(dev.c_str(), dir.c_str(), "ext2", MS_RDONLY, nullptr) == 0;
        EXPECT_TRUE(ok_) << dev << ": " << strerror(errno);
    }
    ~ReadOnly()
    {
        if (ok_) umount(dir_.c_str());
    }
    std::string operator/(const std::string &name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
    bool ok_ = false;
};

ReadOnly BootDevice() { return ReadOnly("/dev/vemoboot2", "/tmp/inspect/boot"); }
ReadOnly SystemPartition() { return ReadOnly("/dev/sda1", "/tmp/inspect/sys"); }

// The header line "VOS <name> build <n>" of a box image; "" when missing.
std::string Header(const std::string &path)
{
    auto text = vemo::test::ReadFile(path);
    if (!text) return "";
    return text->substr(0, text->find('\n'));
}

std::string Image(const std::string &name, int build) { return "VOS " + name + " build " + std::to_string(build); }

// The lines of a checksum list that are not its totals line.
std::vector<std::string> EntryLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::string text = vemo::test::ReadFile(path).value_or("");
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

std::string SyslogText() { return vemo::test::ReadFile(kBoxDir + "/syslog").value_or(""); }
bool Logged(const std::string &part) { return SyslogText().find(part) != std::string::npos; }

bool Mounted(const std::string &dir)
{
    std::string mounts = vemo::test::ReadFile("/proc/mounts").value_or("");
    return mounts.find(" " + dir + " ") != std::string::npos;
}

// The value of the boot semaphore (1: free); -1 when it does not exist.
int BootSemValue()
{
    int id = semget(VEMO_BOOT_SEM_KEY, 1, 0);
    return id < 0 ? -1 : semctl(id, 0, GETVAL);
}

// What every run leaves: the boot partition unmounted, the lock free, the
// install-flag count back down, /tmpRoot unmounted.
void ExpectBootDeviceReleased()
{
    EXPECT_FALSE(Mounted("/tmp/bootmnt"));
    EXPECT_FALSE(Mounted("/tmpRoot"));
    EXPECT_EQ(BootSemValue(), 1);
    EXPECT_EQ(vemo::test::ReadFile("/proc/sys/kernel/vemo_install_flag"), "0\n");
}

// The boot device still holds the box's build-3700 images with the list
// (totals line included) that they verify against.
void ExpectOldBootDevice(bool withVendor = true)
{
    ReadOnly boot = BootDevice();
    EXPECT_EQ(Header(boot / "zImage"), Image("zImage", 3700));
    EXPECT_EQ(Header(boot / "rd.bin"), Image("rd.bin", 3700));
    EXPECT_EQ(Header(boot / "vendor"), withVendor ? Image("vendor", 3700) : "");
    EXPECT_EQ(VEMOChecksumVerify("/tmp/inspect/boot", 1), 0);
    EXPECT_EQ(EntryLines(boot / "checksum.vemo").size(), withVendor ? 3u : 2u);
}

void ExpectNothingStaged()
{
    for (const char *name : {"VemoUpgrade.tar", "VemoUpgrade.tar.gz", "VemoUpgradePackages", "VemoUpgradeIndexdb.tgz"})
        EXPECT_FALSE(Exists(std::string("/volume1/") + name)) << name;
}

}  // namespace

TEST(UsbRoad, PlainUpdateInstallsStagesAndCopies)
{
    Box box = RunBox({});
    ASSERT_EQ(box.status, 0) << box.out;
    EXPECT_EQ(Progress(), "R:0:        ");
    EXPECT_EQ(UpdateLogEvents(), (std::vector<std::string>{"Start of the update...",
                                                           "Upgrade from version 4.2.0.3700 to version 4.2.0.3800",
                                                           "Congratulation!! The update has been completed!!"}));
    EXPECT_NE(box.out.find("exit code: 0 (upgrade_success)"), std::string::npos) << box.out;
    ExpectBootDeviceReleased();

    // The new images with their lines of the patch's list, in table order
    // and without a totals line; they verify.
    {
        ReadOnly boot = BootDevice();
        for (const char *name : {"zImage", "rd.bin", "vendor"}) {
            EXPECT_EQ(Header(boot / name), Image(name, 3800)) << name;
            EXPECT_EQ(vemo::test::ReadFile(boot / name), vemo::test::ReadFile(kPatch + "/" + name)) << name;
        }
        EXPECT_EQ(EntryLines(boot / "checksum.vemo"), EntryLines(kPatch + "/checksum.vemo"));
        std::string list = vemo::test::ReadFile(boot / "checksum.vemo").value_or("");
        EXPECT_EQ(list.find('#'), std::string::npos) << list;
        EXPECT_EQ(VEMOChecksumVerifyDir("/tmp/inspect/boot"), 0);
    }

    // The old images and their list in the backup folder.
    EXPECT_EQ(ListDir("/volume1/vemob@ckup"),
              (std::vector<std::string>{"checksum.vemo", "rd.bin", "vendor", "zImage"}));
    EXPECT_EQ(Header("/volume1/vemob@ckup/zImage"), Image("zImage", 3700));
    EXPECT_NE(vemo::test::ReadFile("/volume1/vemob@ckup/checksum.vemo").value_or("").find("#Vemocksum"),
              std::string::npos);

    // The root file system decompressed, packages and index database moved.
    EXPECT_EQ(vemo::test::ReadFile("/volume1/VemoUpgrade.tar"), vemo::test::ReadFile(kBoxDir + "/hda1.tar"));
    EXPECT_FALSE(Exists("/volume1/VemoUpgrade.tar.gz"));
    EXPECT_EQ(ListDir("/volume1/VemoUpgradePackages"),
              (std::vector<std::string>{"AudioHall.package", "PhotoHall.package"}));
    EXPECT_TRUE(Exists("/volume1/VemoUpgradeIndexdb.tgz"));
    EXPECT_TRUE(Exists(kPatch + "/hda1.tgz"));  // decompressed, not moved
    for (const char *gone : {"packages", "indexdb.tgz"}) EXPECT_FALSE(Exists(kPatch + "/" + gone)) << gone;

    // The System-Migration copy, in a folder the partition did not have.
    {
        ReadOnly sys = SystemPartition();
        EXPECT_EQ(ListDir(sys / ".vemo/patch"), (std::vector<std::string>{"VERSION", "rd.bin", "updater", "zImage"}));
        for (const char *name : {"VERSION", "rd.bin", "updater", "zImage"})
            EXPECT_EQ(vemo::test::ReadFile(sys / (std::string(".vemo/patch/") + name)),
                      vemo::test::ReadFile(kPatch + "/" + name))
                << name;
    }
    // The migration ran the rows that build 3700 needs on the box's
    // configuration, and none failed.
    EXPECT_TRUE(Logged("update config for version: 3798"));
    EXPECT_FALSE(Logged("faile to do config update")) << SyslogText();
    EXPECT_FALSE(Logged("failed to exec")) << SyslogText();
    EXPECT_TRUE(Logged("Skip bootloader update, no uboot_do_upd.sh exists"));
}

namespace {

// One failing run and what it must end with.
struct Failure {
    std::vector<std::string> args;
    int code;
    std::string progress;
    std::string logged;
    bool backupMade;
};

void ExpectFailures(const std::vector<Failure> &cases)
{
    for (const Failure &c : cases) {
        SCOPED_TRACE(c.args[0]);
        Box box = RunBox(c.args);
        EXPECT_EQ(box.status, c.code) << box.out;
        EXPECT_EQ(Progress(), c.progress);
        std::vector<std::string> events = UpdateLogEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "Failed to accomplish the update! (errno = " + std::to_string(c.code) + ")");
        EXPECT_TRUE(Logged(c.logged)) << SyslogText();
        EXPECT_FALSE(Logged("Congratulation"));
        if (c.args[0] == "--boot-busy") {
            // The other holder's mount stays; the lock and count are given back.
            EXPECT_TRUE(Mounted("/tmp/bootmnt"));
            umount("/tmp/bootmnt");
        }
        ExpectBootDeviceReleased();
        ExpectOldBootDevice();
        ExpectNothingStaged();
        EXPECT_EQ(Exists("/volume1/vemob@ckup"), c.backupMade);
        // The patch keeps what a later run needs.
        for (const char *name : {"hda1.tgz", "packages", "indexdb.tgz"})
            EXPECT_TRUE(Exists(kPatch + "/" + name)) << name;
        ReadOnly sys = SystemPartition();
        EXPECT_FALSE(Exists(sys / ".vemo"));
    }
}

}  // namespace

TEST(UsbRoad, BootImageFailuresLeaveTheOldBootDevice)
{
    ExpectFailures({
        {{"--no-zimage"}, 19, "P:-19:      ", "Lake of zImage for upgrade", false},
        {{"--boot-busy"}, 21, "P:-21:      ", "fail to unlock boot partition", false},
        {{"--no-checksum-line"},
         16,
         "P:-16:      ",
         "Fail to get checksum. [rd.bin in /volume1/upd@te/checksum.vemo]",
         true},
        {{"--bad-checksum"}, 21, "P:-21:      ", "failed to verify images", true},
    });
}

TEST(UsbRoad, AnalyseAndStagingFailuresLeaveTheOldBootDevice)
{
    ExpectFailures({
        {{"--corrupt-hda1"}, 26, "C:-26:      ", "Fail to move/extract hda1 and packages!!", true},
        // Too little room to decompress: the damaged archive is tested, not moved.
        {{"--corrupt-hda1", "--volume-free", "4M"},
         26,
         "C:-26:      ",
         "/volume1/upd@te/hda1.tgz is damaged: it is not staged",
         true},
        {{"--patch-build", "3700"}, 10, "A:-10:      ", "orgBuildNumber = 3700, newBuildNumber=3700", false},
        {{"--volume-free", "300K"}, 16, "A:-16:      ", "CheckPackageSize, err=-1", false},
    });
    // The advice of the volume without room.
    EXPECT_EQ(Advice(),
              "extramsg=\"Insufficient capacity for update. Please make sure the volume has at least "
              "1.00 MB available.\"\n");
}

TEST(UsbRoad, RestoreBringsBackOnlyWhatThisRunSaved)
{
    // An image without predecessor is removed again.
    Box box = RunBox({"--old-without-vendor", "--bad-checksum"});
    EXPECT_EQ(box.status, 21) << box.out;
    ExpectOldBootDevice(false);
    ExpectBootDeviceReleased();

    // An earlier run's backup does not pass for this run's: the folder is
    // emptied first.
    box = RunBox({"--setup-only"});
    ASSERT_EQ(box.status, 0) << box.out;
    WriteFile("/volume1/vemob@ckup/vendor", "VOS vendor build 1000\n");
    WriteFile("/volume1/vemob@ckup/extra", "left by an earlier run\n");
    RunResult r = RunUpdater({}, kPatch + "/updater");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ListDir("/volume1/vemob@ckup"),
              (std::vector<std::string>{"checksum.vemo", "rd.bin", "vendor", "zImage"}));
    EXPECT_EQ(Header("/volume1/vemob@ckup/vendor"), Image("vendor", 3700));

    // A group update saves nothing; a patch list that lacks rd.bin's line
    // fails the install before any image is written, so the old images
    // stay whole.
    box = RunBox({"-g", "--no-checksum-line"});
    EXPECT_EQ(box.status, 16) << box.out;
    EXPECT_FALSE(Exists("/volume1/vemob@ckup"));
    ReadOnly boot = BootDevice();
    EXPECT_EQ(Header(boot / "zImage"), Image("zImage", 3700));
    EXPECT_EQ(Header(boot / "rd.bin"), Image("rd.bin", 3700));
}

TEST(UsbRoad, GroupUpdateAndBootImagesOnly)
{
    // -g: images without backup or verification, nothing staged, copied
    // or migrated.
    Box box = RunBox({"-g"});
    ASSERT_EQ(box.status, 0) << box.out;
    EXPECT_EQ(Progress(), "R:0:        ");
    ExpectBootDeviceReleased();
    EXPECT_FALSE(Exists("/volume1/vemob@ckup"));
    ExpectNothingStaged();
    EXPECT_TRUE(Exists(kPatch + "/hda1.tgz"));
    EXPECT_FALSE(Logged("faile to do config update"));
    EXPECT_FALSE(Logged("Upgrade from version"));
    {
        ReadOnly boot = BootDevice();
        EXPECT_EQ(Header(boot / "zImage"), Image("zImage", 3800));
        EXPECT_EQ(EntryLines(boot / "checksum.vemo"), EntryLines(kPatch + "/checksum.vemo"));
        ReadOnly sys = SystemPartition();
        EXPECT_FALSE(Exists(sys / ".vemo"));
    }

    // -r with a patch of another build: the images, and the boot
    // partition's list untouched; the migration still runs.
    box = RunBox({"-r", "/volume1"});
    ASSERT_EQ(box.status, 0) << box.out;
    EXPECT_EQ(Progress(), "R:0:        ");
    ExpectNothingStaged();
    EXPECT_TRUE(Logged("update config for version: 3798"));
    EXPECT_FALSE(Logged("faile to do config update")) << SyslogText();
    {
        ReadOnly boot = BootDevice();
        EXPECT_EQ(Header(boot / "rd.bin"), Image("rd.bin", 3800));
        EXPECT_EQ(vemo::test::ReadFile(boot / "checksum.vemo"),
                  vemo::test::ReadFile("/volume1/vemob@ckup/checksum.vemo"));
    }

    // -r with the same build: the lines of the installed images are
    // replaced, one after the other, each written after the rest.
    box = RunBox({"-r", "/volume1", "--patch-build", "3700"});
    ASSERT_EQ(box.status, 0) << box.out;
    ReadOnly boot = BootDevice();
    std::vector<std::string> patchLines = EntryLines(kPatch + "/checksum.vemo");
    std::string old = vemo::test::ReadFile("/volume1/vemob@ckup/checksum.vemo").value_or("");
    std::string totals = old.substr(old.find('#'));
    EXPECT_EQ(vemo::test::ReadFile(boot / "checksum.vemo"),
              totals + patchLines[0] + "\n" + patchLines[1] + "\n" + patchLines[2] + "\n");
}

TEST(UsbRoad, StagingFollowsTheRoomAndReplacesEarlierRuns)
{
    // Too little room to decompress: the archive is moved as it is, and
    // the stale files of an earlier run are gone.
    Box box = RunBox({"--volume-free", "4M", "--stale"});
    ASSERT_EQ(box.status, 0) << box.out;
    EXPECT_TRUE(Logged("Move hda1.tgz to VemoUpgrade.tar.gz"));
    EXPECT_TRUE(Logged("Require ")) << SyslogText();
    EXPECT_FALSE(Exists("/volume1/VemoUpgrade.tar"));
    std::string unpacked;
    vemo::RunOptions opt;
    opt.output = &unpacked;
    EXPECT_EQ(vemo::RunCommand({"/usr/bin/xz", "-dc", "/volume1/VemoUpgrade.tar.gz"}, opt), 0);
    EXPECT_EQ(unpacked, vemo::test::ReadFile(kBoxDir + "/hda1.tar"));
    EXPECT_FALSE(Exists(kPatch + "/hda1.tgz"));
    EXPECT_EQ(ListDir("/volume1/VemoUpgradePackages"),
              (std::vector<std::string>{"AudioHall.package", "PhotoHall.package"}));
    EXPECT_NE(vemo::test::ReadFile("/volume1/VemoUpgradeIndexdb.tgz"), "stale index\n");

    // -x decompresses whatever the room.
    box = RunBox({"--volume-free", "4M", "-x"});
    ASSERT_EQ(box.status, 0) << box.out;
    EXPECT_EQ(vemo::test::ReadFile("/volume1/VemoUpgrade.tar"), vemo::test::ReadFile(kBoxDir + "/hda1.tar"));
    EXPECT_FALSE(Exists("/volume1/VemoUpgrade.tar.gz"));
}

TEST(UsbRoad, StagingOfGroupInstallToolsAndOfAPatchWithoutRoot)
{
    // The group-install tools come out of the new root.
    Box box = RunBox({"--group-install"});
    ASSERT_EQ(box.status, 0) << box.out;
    EXPECT_EQ(vemo::test::ReadFile("/volume1/sbin/lvm"), "lvm of build 3800\n");
    EXPECT_EQ(vemo::test::ReadFile("/volume1/usr/vemo/bin/spacetool"), "spacetool of build 3800\n");
    EXPECT_EQ(vemo::test::ReadFile("/volume1/lib/modules/dm-mod.ko"), "dm-mod of build 3800\n");

    // A patch without hda1.tgz stages the rest and still makes the copy.
    box = RunBox({"--no-hda1"});
    ASSERT_EQ(box.status, 0) << box.out;
    EXPECT_FALSE(Exists("/volume1/VemoUpgrade.tar"));
    EXPECT_FALSE(Exists("/volume1/VemoUpgrade.tar.gz"));
    EXPECT_TRUE(Exists("/volume1/VemoUpgradePackages"));
    ReadOnly sys = SystemPartition();
    EXPECT_TRUE(Exists(sys / ".vemo/patch/zImage"));
}

TEST(UsbRoad, BootLoaderScriptAndNetworkInstall)
{
    // The script runs in the patch directory, where it reads ./VERSION;
    // its status is its own.
    Box box = RunBox({"--uboot-script"});
    EXPECT_EQ(box.status, 0) << box.out;
    EXPECT_EQ(vemo::test::ReadFile("/tmp/uboot_do_upd.ran"),
              kPatch + " " + kPatch + "/uboot_do_upd.sh\nbuildnumber=\"3800\"\n");

    // A network install checks the system on disk and skips the migration.
    box = RunBox({"--network-install"});
    EXPECT_EQ(box.status, 0) << box.out;
    EXPECT_FALSE(Logged("faile to do config update"));
    EXPECT_TRUE(Exists("/volume1/VemoUpgrade.tar"));
    ExpectBootDeviceReleased();
}

TEST(UsbRoad, SecondUpdaterWaitsForTheBootLock)
{
    Box box = RunBox({"--setup-only"});
    ASSERT_EQ(box.status, 0) << box.out;
    // Another writer of the boot partition holds the lock.
    ASSERT_EQ(VEMOBootPartitionUnlock(), 0);

    pid_t pid = fork();
    if (pid == 0) {
        int fd = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        char prog[] = "/volume1/upd@te/updater";
        char *argv[] = {prog, nullptr};
        char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
        char *envp[] = {path, nullptr};
        execve(prog, argv, envp);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // It gets as far as the boot images and waits there.
    for (int i = 0; i < 100 && Progress() != "P:0:        "; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(Progress(), "P:0:        ");
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);

    EXPECT_EQ(VEMOBootPartitionLock(), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Progress(), "R:0:        ");
    ExpectBootDeviceReleased();
    ReadOnly boot = BootDevice();
    EXPECT_EQ(Header(boot / "zImage"), Image("zImage", 3800));
}

TEST(UsbRoad, CopyAndMigrationFailuresAreOnlyLogged)
{
    Box box = RunBox({"--setup-only"});
    ASSERT_EQ(box.status, 0) << box.out;
    // The system partition cannot be mounted, and the old build's version
    // file cannot be read for the migration.
    rename("/dev/sda1", "/dev/sda1.away");
    std::string version = vemo::test::ReadFile("/etc.defaults/VERSION").value_or("");
    WriteFile("/etc.defaults/VERSION", version + "smallfixnumber=\"x\"\n");
    RunResult r = RunUpdater({}, kPatch + "/updater");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Progress(), "R:0:        ");
    EXPECT_EQ(UpdateLogEvents().back(), "Congratulation!! The update has been completed!!");
    EXPECT_TRUE(Logged("fail to mount root partition at /tmpRoot")) << SyslogText();
    EXPECT_TRUE(Logged("bad original version number: x, event: all"));
    EXPECT_TRUE(Logged("faile to do config update"));
    EXPECT_FALSE(Mounted("/tmpRoot"));

    // A system partition too full for the set: no partial set is left.
    box = RunBox({"--setup-only"});
    ASSERT_EQ(box.status, 0) << box.out;
    vemo::test::MakeDirs("/tmp/inspect/rw");
    ASSERT_EQ(mount("/dev/sda1", "/tmp/inspect/rw", "ext2", 0, nullptr), 0) << strerror(errno);
    struct statvfs fs;
    ASSERT_EQ(statvfs("/tmp/inspect/rw", &fs), 0);
    // Root may write the reserved blocks too: 256 KiB stay free of all.
    long long fill = static_cast<long long>(fs.f_bfree) * fs.f_frsize - (256LL << 10);
    {
        std::string chunk(1 << 20, '\0');
        vemo::UniqueFd fd(open("/tmp/inspect/rw/filler", O_WRONLY | O_CREAT | O_TRUNC, 0644));
        ASSERT_TRUE(fd.valid());
        for (long long done = 0; done + static_cast<long long>(chunk.size()) <= fill; done += chunk.size())
            ASSERT_EQ(write(fd.get(), chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    }
    umount("/tmp/inspect/rw");
    r = RunUpdater({}, kPatch + "/updater");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Logged("not enough space.")) << SyslogText();
    EXPECT_TRUE(Logged("fail to back up image to /tmpRoot/.vemo/patch"));
    EXPECT_FALSE(Logged("successfully backup image for System Migration"));
    ReadOnly sys = SystemPartition();
    EXPECT_FALSE(Exists(sys / ".vemo/patch"));
    EXPECT_TRUE(Exists(sys / ".vemo"));
}

TEST(UsbRoad, RerunAfterADamagedInstallRestoresTheFirstBackup)
{
    // The rerun's install fails at rd.bin (its line is missing from the
    // patch's list), after zImage was copied.
    Box box = RunBox({"--setup-only", "--no-checksum-line"});
    ASSERT_EQ(box.status, 0) << box.out;
    std::map<std::string, std::string> first;
    {
        // The backup the interrupted run made of the whole partition ...
        ReadOnly boot = BootDevice();
        for (const char *name : {"zImage", "rd.bin", "vendor", "checksum.vemo"}) {
            first[name] = vemo::test::ReadFile(boot / name).value_or("");
            WriteFile(std::string("/volume1/vemob@ckup/") + name, first[name]);
        }
    }
    // ... before it was killed while it wrote zImage.
    vemo::test::MakeDirs("/tmp/inspect/rw");
    ASSERT_EQ(mount("/dev/vemoboot2", "/tmp/inspect/rw", "ext2", 0, nullptr), 0) << strerror(errno);
    std::string image = vemo::test::ReadFile(kPatch + "/zImage").value_or("");
    WriteFile("/tmp/inspect/rw/zImage", image.substr(0, image.size() / 2));
    umount("/tmp/inspect/rw");

    RunResult r = RunUpdater({}, kPatch + "/updater");
    EXPECT_EQ(r.status, 16);
    EXPECT_TRUE(Logged("the boot device does not match its checksum list: the backup in /volume1/vemob@ckup is kept"))
        << SyslogText();
    ExpectOldBootDevice();
    ExpectBootDeviceReleased();
    for (const auto &[name, bytes] : first)
        EXPECT_EQ(vemo::test::ReadFile("/volume1/vemob@ckup/" + name), bytes) << name;
}

TEST(UsbRoad, TheBoxLabelsAMinusOneByWhatTheRunLogged)
{
    const struct {
        std::vector<std::string> args;
        std::string label;
    } cases[] = {
        {{"--", "-q"}, "bad option (-1)"},
        {{"--", "-c", "all", "-p", "/tmp/no-such-version"}, "configuration upgrade failed (-1)"},
        {{"--", "-d", kPatch}, "-d without a network install (-1)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[1]);
        Box box = RunBox(c.args);
        EXPECT_EQ(box.status, 255) << box.out;
        EXPECT_NE(box.out.find("exit code: 255 (" + c.label + ")"), std::string::npos) << box.out;
    }
}

TEST(UsbRoad, ASecondRunBeforeTheRebootKeepsTheStagedSet)
{
    // Move mode (too little room to decompress) and decompress mode.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--volume-free", "4M"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(args.empty() ? "decompress" : "move");
        Box box = RunBox(args);
        ASSERT_EQ(box.status, 0) << box.out;
        auto staged = [] {
            std::map<std::string, std::optional<std::string>> set;
            for (const char *name : {"VemoUpgrade.tar", "VemoUpgrade.tar.gz", "VemoUpgradeIndexdb.tgz"})
                set[name] = vemo::test::ReadFile(std::string("/volume1/") + name);
            for (const std::string &p : ListDir("/volume1/VemoUpgradePackages"))
                set["VemoUpgradePackages/" + p] = vemo::test::ReadFile("/volume1/VemoUpgradePackages/" + p);
            return set;
        };
        auto first = staged();
        EXPECT_EQ(first.size(), 5u);
        // The migrated configuration stays as the first run left it.
        const box_config::Files config = box_config::Take();

        RunResult r = RunUpdater({}, kPatch + "/updater");
        EXPECT_EQ(r.status, 0) << SyslogText();
        EXPECT_EQ(staged(), first);
        EXPECT_EQ(box_config::Differences(config, box_config::Take()), (std::map<std::string, std::string>{}));
        ExpectBootDeviceReleased();
    }
}

TEST(UsbRoad, OneUpdaterAtATime)
{
    Box box = RunBox({"--setup-only"});
    ASSERT_EQ(box.status, 0) << box.out;
    RunResult first = SecondUpdaterWhileTheFirstRuns(kPatch);
    EXPECT_EQ(first.status, 0) << SyslogText();
    EXPECT_TRUE(Logged("another updater (pid ")) << SyslogText();
    EXPECT_EQ(Progress(), "R:0:        ");
    EXPECT_EQ(UpdateLogEvents().back(), "Congratulation!! The update has been completed!!");
    ExpectBootDeviceReleased();
    {
        ReadOnly boot = BootDevice();
        for (const char *name : {"zImage", "rd.bin", "vendor"})
            EXPECT_EQ(Header(boot / name), Image(name, 3800)) << name;
    }
    // The first one's staged set and backup are whole.
    EXPECT_EQ(vemo::test::ReadFile("/volume1/VemoUpgrade.tar"), vemo::test::ReadFile(kBoxDir + "/hda1.tar"));
    EXPECT_EQ(ListDir("/volume1/VemoUpgradePackages"),
              (std::vector<std::string>{"AudioHall.package", "PhotoHall.package"}));
    EXPECT_TRUE(Exists("/volume1/VemoUpgradeIndexdb.tgz"));
    EXPECT_EQ(Header("/volume1/vemob@ckup/zImage"), Image("zImage", 3700));
}

namespace {

// A command's standard output (and error); its status in *pStatus.
std::string Output(const std::vector<std::string> &argv, int *pStatus = nullptr)
{
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.merge_stderr = true;
    int status = vemo::RunCommand(argv, opt);
    if (pStatus) *pStatus = status;
    return out;
}

// Runs debugfs's commands on the boot partition, writable.
void DebugFs(const std::vector<std::string> &commands)
{
    std::string script;
    for (const std::string &c : commands) script += c + "\n";
    WriteFile("/tmp/debugfs.cmds", script);
    int status = -1;
    std::string out = Output({"/sbin/debugfs", "-w", "-f", "/tmp/debugfs.cmds", "/dev/vemoboot2"}, &status);
    ASSERT_EQ(status, 0) << out;
}

// The boot partition as e2fsck -fn finds it: "" when without errors.
std::string BootFsErrors()
{
    int status = -1;
    std::string out = Output({"/sbin/e2fsck", "-fn", "/dev/vemoboot2"}, &status);
    return status == 0 ? "" : out;
}

std::vector<std::string> Words(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

void ExpectNewBootDevice()
{
    ReadOnly boot = BootDevice();
    // Compared whole, shown by their header lines.
    for (const char *name : {"zImage", "rd.bin", "vendor"})
        EXPECT_TRUE(vemo::test::ReadFile(boot / name) == vemo::test::ReadFile(kPatch + "/" + name))
            << name << ": " << Header(boot / name);
    EXPECT_EQ(EntryLines(boot / "checksum.vemo"), EntryLines(kPatch + "/checksum.vemo"));
    EXPECT_EQ(VEMOChecksumVerifyDir("/tmp/inspect/boot"), 0);
}

}  // namespace

// A power cut while the boot partition was mounted leaves its bitmaps and
// free counts as they were last written: blocks of live images counted
// free, freed blocks counted used. The partition is checked before it is
// written, as the box's boot checks it.
TEST(UsbRoad, StaleBitmapsAreRepairedBeforeTheImagesAreWritten)
{
    Box box = RunBox({"--setup-only"});
    ASSERT_EQ(box.status, 0) << box.out;
    std::string stats = Output({"/sbin/dumpe2fs", "-h", "/dev/vemoboot2"});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(stats, m, std::regex(R"(Block count:\s+(\d+))"))) << stats;
    std::vector<std::string> commands = {"setb 1 " + std::to_string(std::stoul(m[1]) - 1)};
    for (const std::string &block : Words(Output({"/sbin/debugfs", "-R", "blocks /zImage", "/dev/vemoboot2"})))
        commands.push_back("freeb " + block);
    // Not cleanly unmounted, as the kernel leaves it while it is mounted.
    commands.push_back("ssv state 0");
    DebugFs(commands);

    RunResult r = RunUpdater({}, kPatch + "/updater");
    EXPECT_EQ(r.status, 0) << SyslogText();
    EXPECT_TRUE(Logged("the boot partition /dev/vemoboot2 was repaired by /sbin/e2fsck")) << SyslogText();
    ExpectNewBootDevice();
    EXPECT_EQ(BootFsErrors(), "");
    ExpectBootDeviceReleased();
}

TEST(UsbRoad, UnrepairableBootPartitionStopsBeforeAnythingIsWritten)
{
    Box box = RunBox({"--setup-only"});
    ASSERT_EQ(box.status, 0) << box.out;
    // A block number beyond the partition: e2fsck -p leaves that to a person.
    DebugFs({"sif /zImage block[0] 4000000", "ssv state 0"});

    RunResult r = RunUpdater({}, kPatch + "/updater");
    EXPECT_EQ(r.status, 21);
    EXPECT_EQ(Progress(), "P:-21:      ");
    EXPECT_TRUE(Logged("the boot partition /dev/vemoboot2 has errors that /sbin/e2fsck -p cannot repair (exit 4)"))
        << SyslogText();
    EXPECT_TRUE(Logged("fail to unlock boot partition"));
    EXPECT_FALSE(Exists("/volume1/vemob@ckup"));
    ExpectNothingStaged();
    ExpectBootDeviceReleased();
    ReadOnly boot = BootDevice();
    EXPECT_EQ(Header(boot / "rd.bin"), Image("rd.bin", 3700));
    EXPECT_EQ(Header(boot / "vendor"), Image("vendor", 3700));
    // The old list, with its totals line.
    EXPECT_NE(vemo::test::ReadFile(boot / "checksum.vemo").value_or("").find("#Vemocksum"), std::string::npos);
}

// Without the room for a second copy each image is written in place, and
// only when its new bytes fit.
TEST(UsbRoad, NearlyFullBootPartitionTakesTheImagesInPlace)
{
    const struct {
        const char *free;
        int code;
        std::string logged;
    } cases[] = {
        {"100K", 0, "the boot partition has no room for a second copy: the images are written in place"},
        {"8K", 16, "the boot partition has no room for zImage: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.free);
        Box box = RunBox({"--boot-free", c.free});
        EXPECT_EQ(box.status, c.code) << box.out;
        EXPECT_NE(SyslogText().find(c.logged), std::string::npos) << SyslogText();
        if (c.code == 0) ExpectNewBootDevice();
        else ExpectOldBootDevice();
        EXPECT_EQ(BootFsErrors(), "");
        ExpectBootDeviceReleased();
    }
}

// A write that fails half-way (here: at a file-size limit between the old
// and the new rd.bin) leaves the old images, with room for a second copy
// and without: what was written in place comes back from the backup.
TEST(UsbRoad, AFailedWriteLeavesTheOldImages)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--setup-only"}, std::vector<std::string>{"--setup-only", "--boot-free", "100K"}}) {
        SCOPED_TRACE(args.size() == 1 ? "room" : "in place");
        Box box = RunBox(args);
        ASSERT_EQ(box.status, 0) << box.out;
        RunResult r = RunUpdater({}, kPatch + "/updater", "", "", [] {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {610000, 610000};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(r.status, 16);
        EXPECT_TRUE(Logged("fail to install patch.")) << SyslogText();
        EXPECT_FALSE(Logged("Restore ["));
        ExpectOldBootDevice();
        EXPECT_EQ(BootFsErrors(), "");
        ExpectBootDeviceReleased();
    }
}
