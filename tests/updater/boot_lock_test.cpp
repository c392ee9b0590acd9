// The boot lock: the System V semaphore (in the sandbox's own IPC
// namespace), the install-flag count on a tmpfs over /proc/sys/kernel, and
// the mount of a real ext2 boot partition on a loop device.
#include <errno.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "private/vemo_run.h"
#include <memory>

#include "testkit.h"
#include "updater/boot/lock/boot_lock.h"
#include "updater/boot/lock/boot_lock_holder.h"

using vemo::test::Exists;
using vemo::test::ReadFile;
using vemo::test::SyslogCapture;
using vemo::test::WriteFile;

namespace {

const char kDynModule[] = "/proc/sys/kernel/vemo_dyn_module";

// The kernel files of a box: whether it boots from USB, and the install
// flag (a plain file whose first byte shows the last write; nullopt leaves
// it missing).
void KernelFiles(bool usbBoot, const std::optional<std::string> &flag = std::string("x"))
{
    vemo::test::MountTmpfs("/proc/sys/kernel");
    WriteFile(kDynModule, usbBoot ? "1\n" : "0\n");
    if (flag) WriteFile(VEMO_BOOT_INSTALL_FLAG, *flag);
}

std::string Flag() { return ReadFile(VEMO_BOOT_INSTALL_FLAG).value_or("<missing>"); }

// The boot semaphore's value; -1 when the set does not exist.
int SemValue()
{
    int id = semget(VEMO_BOOT_SEM_KEY, 1, 0);
    return id < 0 ? -1 : semctl(id, 0, GETVAL);
}

// How many processes wait on the boot semaphore.
int SemWaiters()
{
    int id = semget(VEMO_BOOT_SEM_KEY, 1, 0);
    return id < 0 ? -1 : semctl(id, 0, GETNCNT);
}

bool WaitFor(const std::function<bool()> &cond, int ms = 5000)
{
    for (int i = 0; i < ms / 10; i++) {
        if (cond()) return true;
        usleep(10000);
    }
    return cond();
}

bool BootMounted()
{
    std::string info = ReadFile("/proc/self/mountinfo").value_or("");
    return info.find(" " VEMO_BOOT_MOUNT " ") != std::string::npos;
}

// An ext2 file system on a loop device, reachable as /dev/vemoboot2.
class BootDevice {
public:
    BootDevice()
    {
        vemo::test::AddLoopDevices();
        const char *image = "/var/tmp/vemoboot2.img";
        unlink(image);
        int img = open(image, O_RDWR | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(img, 0);
        EXPECT_EQ(ftruncate(img, 8 << 20), 0);
        close(img);
        EXPECT_EQ(vemo::RunCommand({"/usr/sbin/mkfs.ext2", "-q", "-F", image}), 0);
        loop_ = std::make_unique<vemo::test::LoopDevice>(image);
        EXPECT_TRUE(loop_->Ok());
        unlink(VEMO_BOOT_DEVICE);
        EXPECT_EQ(mknod(VEMO_BOOT_DEVICE, S_IFBLK | 0600, makedev(7, loop_->Number())), 0);
    }
    ~BootDevice() { umount2(VEMO_BOOT_MOUNT, MNT_DETACH); }

private:
    std::unique_ptr<vemo::test::LoopDevice> loop_;
};

// Runs fn in a child that is not waited for yet.
pid_t Spawn(const std::function<int()> &fn)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(30);  // a child that hangs fails the test instead of stalling it
        _exit(fn());
    }
    return pid;
}

int Reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

TEST(BootLock, TakeMountsCountsAndReleaseUndoesIt)
{
    KernelFiles(true);
    BootDevice dev;
    ASSERT_EQ(SemValue(), -1);  // the first take makes the set

    ASSERT_EQ(VEMOBootPartitionUnlock(), 0);
    EXPECT_TRUE(BootMounted());
    EXPECT_EQ(SemValue(), 0);
    EXPECT_EQ(Flag(), "1");
    struct stat st;
    ASSERT_EQ(stat(VEMO_BOOT_MOUNT, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    WriteFile(VEMO_BOOT_MOUNT "/zImage", "kernel");

    EXPECT_EQ(VEMOBootPartitionLock(), 0);
    EXPECT_FALSE(BootMounted());
    EXPECT_FALSE(Exists(VEMO_BOOT_MOUNT "/zImage"));
    EXPECT_EQ(SemValue(), 1);
    EXPECT_EQ(Flag(), "0");

    // The next take finds the set and the partition's file again.
    ASSERT_EQ(VEMOBootLock(nullptr, VEMO_BOOT_LOCK_TAKE), 0);
    EXPECT_EQ(ReadFile(VEMO_BOOT_MOUNT "/zImage").value_or(""), "kernel");
    EXPECT_EQ(Flag(), "1");
    EXPECT_EQ(VEMOBootLock(nullptr, VEMO_BOOT_LOCK_RELEASE), 0);
    EXPECT_EQ(SemValue(), 1);
    EXPECT_EQ(Flag(), "0");
}

// Anyone may create names in /tmp: a link planted at the mount point is
// replaced by a directory (the mount never follows it), and a directory of
// another user there fails the take.
TEST(BootLock, PlantedMountPointIsNotUsed)
{
    KernelFiles(false);
    BootDevice dev;
    ASSERT_EQ(mkdir("/etc/target", 0755), 0);
    ASSERT_EQ(symlink("/etc/target", VEMO_BOOT_MOUNT), 0);
    ASSERT_EQ(VEMOBootPartitionUnlock(), 0);
    struct stat st;
    ASSERT_EQ(lstat(VEMO_BOOT_MOUNT, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(BootMounted());
    std::string info = ReadFile("/proc/self/mountinfo").value_or("");
    EXPECT_EQ(info.find(" /etc/target "), std::string::npos) << info;
    EXPECT_EQ(VEMOBootPartitionLock(), 0);

    ASSERT_EQ(rmdir(VEMO_BOOT_MOUNT), 0);
    ASSERT_EQ(mkdir(VEMO_BOOT_MOUNT, 0777), 0);
    ASSERT_EQ(chown(VEMO_BOOT_MOUNT, 1000, 1000), 0);
    EXPECT_EQ(VEMOBootPartitionUnlock(), -1);
    EXPECT_FALSE(BootMounted());
    EXPECT_EQ(SemValue(), 1) << "nothing is held after the failed take";
}

TEST(BootLock, NotUsbBootNeverTouchesInstallFlag)
{
    KernelFiles(false, std::string("x"));
    BootDevice dev;
    SyslogCapture log;
    ASSERT_EQ(VEMOBootPartitionUnlock(), 0);
    EXPECT_TRUE(BootMounted());
    EXPECT_EQ(VEMOBootPartitionLock(), 0);
    EXPECT_EQ(Flag(), "x");
    EXPECT_EQ(SemValue(), 1);
    EXPECT_TRUE(log.Lines().empty()) << log.Joined();
}

TEST(BootLock, SecondTakerWaitsForTheHolder)
{
    KernelFiles(true);
    BootDevice dev;
    ASSERT_EQ(VEMOBootPartitionUnlock(), 0);

    pid_t child = Spawn([] {
        if (VEMOBootPartitionUnlock() != 0) return 1;
        // It got the lock only after the holder had put the partition away.
        if (Exists(VEMO_BOOT_MOUNT "/held")) return 2;
        VEMOBootPartitionLock();
        return 0;
    });
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitFor([] { return SemWaiters() == 1; }));
    usleep(200000);
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0);  // still waiting
    WriteFile(VEMO_BOOT_MOUNT "/held", "");
    unlink(VEMO_BOOT_MOUNT "/held");

    EXPECT_EQ(VEMOBootPartitionLock(), 0);
    int status = Reap(child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(SemValue(), 1);
    EXPECT_EQ(Flag(), "0");
}

// A holder killed with the partition mounted: the kernel gives its
// semaphore back, and the next taker unmounts and lowers the count for it.
TEST(BootLock, KilledHolderIsCleanedUpAfter)
{
    KernelFiles(true);
    BootDevice dev;
    auto killedHolder = [] {
        pid_t child = Spawn([] {
            if (VEMOBootPartitionUnlock() != 0) return 1;
            WriteFile(VEMO_BOOT_MOUNT "/zImage", "half");
            raise(SIGKILL);
            return 2;
        });
        int status = Reap(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        ASSERT_EQ(SemValue(), 1);
        ASSERT_EQ(Flag(), "1");
        ASSERT_TRUE(BootMounted());
        ASSERT_TRUE(Exists(VEMO_BOOT_HOLDER_FILE));
    };

    killedHolder();
    SyslogCapture log;
    EXPECT_TRUE(vemo::bootlock::CleanUpDeadHolder(true));
    EXPECT_FALSE(BootMounted());
    EXPECT_EQ(Flag(), "0");
    EXPECT_FALSE(Exists(VEMO_BOOT_HOLDER_FILE));
    EXPECT_TRUE(log.Contains("is gone: cleaning up what it left (mount 1, install flag 1)")) << log.Joined();

    // The take does it by itself and then works as after a clean release.
    killedHolder();
    ASSERT_EQ(VEMOBootPartitionUnlock(), 0);
    EXPECT_EQ(ReadFile(VEMO_BOOT_MOUNT "/zImage").value_or(""), "half");
    EXPECT_EQ(Flag(), "1");
    vemo::bootlock::HolderRecord rec;
    ASSERT_TRUE(vemo::bootlock::ReadHolder(&rec));
    EXPECT_EQ(rec.pid, getpid());
    EXPECT_TRUE(rec.mounted && rec.counted);
    EXPECT_EQ(VEMOBootPartitionLock(), 0);
    EXPECT_FALSE(BootMounted());
    EXPECT_EQ(SemValue(), 1);
    EXPECT_EQ(Flag(), "0");
    EXPECT_FALSE(Exists(VEMO_BOOT_HOLDER_FILE));
}

// Only a record of a process that is gone is acted on: a live holder (same
// pid and start time) keeps the partition busy; a reused pid is not the
// holder; a record that is not root's is not read.
TEST(BootLock, OnlyAGoneHolderIsCleanedUpAfter)
{
    struct Case {
        const char *name;
        int who;           // 0 a live process, 1 the same pid started at another time, 2 an exited pid
        uid_t owner;       // of the record
        bool cleaned;      // the mount and the count are undone
        int takeResult;    // of the take that follows
        bool recordAfter;  // a record is there after the take
    };
    const Case cases[] = {
        {"live holder", 0, 0, false, -1, true},
        {"pid reused by another process", 1, 0, true, 0, true},
        {"holder exited", 2, 0, true, 0, true},
        {"record of another user", 2, 1000, false, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int status = vemo::test::RunInChild([&] {
            if (unshare(CLONE_NEWNS | CLONE_NEWIPC) != 0) return 10;
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
            KernelFiles(true, std::string("1"));
            BootDevice dev;
            mkdir(VEMO_BOOT_MOUNT, 0777);
            if (mount(VEMO_BOOT_DEVICE, VEMO_BOOT_MOUNT, "ext2", 0, nullptr) != 0) return 11;
            vemo::test::FakeProcess live("holder");
            pid_t pid = live.Pid();
            unsigned long long start = 0;
            if (!vemo::bootlock::ProcessStart(pid, &start)) return 12;
            if (c.who == 1) start += 1;
            if (c.who == 2) {
                live.Stop();
                if (vemo::bootlock::ProcessStart(pid, &start)) return 13;
            }
            WriteFile(VEMO_BOOT_HOLDER_FILE,
                      "pid=" + std::to_string(pid) + " start=" + std::to_string(start) + " mount=1 count=1\n");
            if (chown(VEMO_BOOT_HOLDER_FILE, c.owner, c.owner) != 0) return 14;

            bool free = vemo::bootlock::CleanUpDeadHolder(true);
            bool cleaned = !BootMounted() && Flag() == "0";
            int rc = VEMOBootPartitionUnlock();
            bool ok = cleaned == c.cleaned && free == (c.who != 0) && rc == c.takeResult && BootMounted() &&
                      Exists(VEMO_BOOT_HOLDER_FILE) == c.recordAfter;
            if (!ok)
                fprintf(stderr, "free=%d cleaned=%d rc=%d mounted=%d flag=%s\n", free, cleaned, rc, BootMounted(),
                        Flag().c_str());
            return ok ? 0 : 1;
        });
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(BootLock, ReleaseGivesBackOnlyWhatThisProcessHolds)
{
    KernelFiles(true);
    BootDevice dev;

    // A release without a take neither signals nor lowers the count.
    EXPECT_EQ(VEMOBootPartitionLock(), 0);
    EXPECT_EQ(VEMOBootRelease(), 1);
    EXPECT_EQ(Flag(), "x");
    ASSERT_EQ(VEMOBootPartitionUnlock(), 0);
    EXPECT_EQ(VEMOBootPartitionLock(), 0);
    EXPECT_EQ(VEMOBootPartitionLock(), 0);
    EXPECT_EQ(SemValue(), 1);

    // A forked child of the holder holds nothing.
    ASSERT_EQ(VEMOBootPartitionUnlock(), 0);
    int status = vemo::test::RunInChild([] { return VEMOBootRelease() == 1 ? 0 : 1; });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(SemValue(), 0);
    EXPECT_EQ(Flag(), "1");
    EXPECT_EQ(VEMOBootPartitionLock(), 0);
    EXPECT_EQ(SemValue(), 1);
    EXPECT_EQ(Flag(), "0");
}

TEST(BootLock, FailedStepFailsTheTakeAndHoldsNothing)
{
    struct Case {
        const char *name;
        std::function<void()> before;          // before the kernel files are laid out
        std::function<void()> setup;           // after the kernel files and the device
        std::vector<std::string> lines;        // parts of the expected log lines; none: no log at all
        int semAfter;                          // -1: no set
        std::optional<std::string> flagAfter;  // nullopt: not a file to read
        bool mountedAfter;
    };
    const std::string flagPath = VEMO_BOOT_INSTALL_FLAG;
    auto none = [] {};
    // clang-format off
    const Case cases[] = {
        // The semaphore limits belong to the IPC namespace, under the real
        // /proc/sys/kernel.
        {"no semaphore", [] { WriteFile("/proc/sys/kernel/sem", "250 0 32 0\n"); }, none,
         {"VEMOBootSemGet fail", "Wait fail"}, -1, "x", false},
        {"install flag missing", none, [] { unlink(VEMO_BOOT_INSTALL_FLAG); },
         {"vemo_boot_lock.cpp(", "failed to open " + flagPath}, 1, "<missing>", false},
        {"install flag write short", none,
         [] {
             unlink(VEMO_BOOT_INSTALL_FLAG);
             ASSERT_EQ(symlink("/dev/full", VEMO_BOOT_INSTALL_FLAG), 0);
         },
         {"failed to inc refcnt on " + flagPath}, 1, std::nullopt, false},
        {"mount point cannot be made", none,
         [] { ASSERT_EQ(mount("tmpfs", "/tmp", "tmpfs", MS_RDONLY, "mode=0755"), 0); },
         {"failed to mkdir."}, 1, "0", false},
        {"no device", none, [] { unlink(VEMO_BOOT_DEVICE); },
         {"failed to mount boot device " VEMO_BOOT_DEVICE " " VEMO_BOOT_MOUNT " (errno:"}, 1, "0",
         false},
        {"not a file system", none,
         [] {
             int fd = open(VEMO_BOOT_DEVICE, O_WRONLY);
             char zeros[8192] = {};
             ASSERT_EQ(write(fd, zeros, sizeof zeros), (ssize_t)sizeof zeros);
             close(fd);
         },
         {"failed to mount boot device " VEMO_BOOT_DEVICE " " VEMO_BOOT_MOUNT " (errno:"}, 1, "0",
         false},
        {"already mounted there (EBUSY)", none,
         [] {
             mkdir(VEMO_BOOT_MOUNT, 0755);
             ASSERT_EQ(mount(VEMO_BOOT_DEVICE, VEMO_BOOT_MOUNT, "ext2", 0, nullptr), 0);
         },
         {}, 1, "0", true},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in a child of its own: fresh mounts, a fresh IPC namespace.
        int status = vemo::test::RunInChild([&] {
            if (unshare(CLONE_NEWNS | CLONE_NEWIPC) != 0) return 10;
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
            c.before();
            KernelFiles(true);
            BootDevice dev;
            c.setup();
            if (::testing::Test::HasFailure()) return 11;
            SyslogCapture log;
            int rc = VEMOBootPartitionUnlock();
            bool ok = rc == -1;
            auto lines = log.Lines();
            if (c.lines.empty()) ok = ok && lines.empty();
            for (const auto &part : c.lines) ok = ok && log.Contains(part);
            std::string flag = c.flagAfter ? Flag() : "";
            ok = ok && SemValue() == c.semAfter && flag == c.flagAfter.value_or("") && BootMounted() == c.mountedAfter;
            if (!ok)
                fprintf(stderr, "rc=%d sem=%d flag=%s mounted=%d log:\n%s", rc, SemValue(), flag.c_str(), BootMounted(),
                        log.Joined().c_str());
            return ok ? 0 : 1;
        });
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(BootLock, FailedWaitFailsTheTake)
{
    KernelFiles(true);
    BootDevice dev;
    // A set that nobody gave the value 1: the taker waits until it is gone.
    int id = semget(VEMO_BOOT_SEM_KEY, 1, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_GE(id, 0);
    SyslogCapture log;
    pid_t child = Spawn([] { return VEMOBootPartitionUnlock() == -1 && !BootMounted() ? 0 : 1; });
    ASSERT_TRUE(WaitFor([] { return SemWaiters() == 1; }));
    ASSERT_EQ(semctl(id, 0, IPC_RMID), 0);
    int status = Reap(child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(log.Contains("semop fail semid " + std::to_string(id) + " errno " + std::to_string(EIDRM)))
        << log.Joined();
    EXPECT_TRUE(log.Contains("Wait fail"));
    EXPECT_EQ(Flag(), "x");
    EXPECT_FALSE(BootMounted());
}
