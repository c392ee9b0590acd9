// USB and SD copy destinations: the setting in /etc/vemoinfo.conf, its
// repair when the share is gone, and the signals the event daemon gets.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "shares_fixture.h"
#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"
#include "vlibc_lock.h"

using namespace vemo::test;
using namespace shares_test;

// Exercises the USB and SD copy destination calls against a box built from plain files and checks
// three outcomes: the return value, the line stored in /etc/vemoinfo.conf and the signals sent to
// the daemon. A test calls Box first, since that also empties the stored settings, and then
// creates a Daemon if signals matter. The daemon is a child process that turns each handled signal
// into one character of a shared file. Signals() collects and deletes that file, so every check
// sees only what arrived since the previous one.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

const char *kSignals = "/tmp/razor.signals";

// Runs as a signal handler in the child, so it keeps to open, write and close, which are
// async-signal-safe. O_CREAT is needed because Signals() deletes the file between checks, and
// O_APPEND puts each character after the earlier ones.
void Record(int sig)
{
    char c = sig == SIGUSR1 ? '1' : sig == SIGUSR2 ? '2' : 'W';
    int fd = open(kSignals, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    (void)!write(fd, &c, 1);
    close(fd);
}

// The event daemon: a child that records the signals it gets.
class Daemon {
public:
    Daemon()
        : child_([] {
              // One handler at a time, so the records keep the order of delivery.
              struct sigaction sa {};
              sa.sa_handler = Record;
              // With every signal blocked during a handler, pending ones run one after another.
              // Without the full mask a later signal could interrupt an earlier handler before it
              // wrote, and 'W' could land ahead of a '1' or '2'.
              sigfillset(&sa.sa_mask);
              for (int sig : {SIGUSR1, SIGUSR2, SIGWINCH}) sigaction(sig, &sa, nullptr);
              return 0;
          })
    {
        // The pid is known only once the child exists, so the file is written in the constructor
        // body, after child_ is initialised.
        WriteFile("/var/run/razor.pid", std::to_string(child_.Pid()) + "\n");
    }
    // What the daemon got so far; a marker signal sent last and waited for
    // makes sure every earlier signal has been handled (lower numbers are
    // delivered first).
    std::string Signals()
    {
        kill(child_.Pid(), SIGWINCH);
        std::string got;
        // Waits at most about 60 seconds (6000 rounds of 10 ms) for the marker to become the last
        // character.
        for (int i = 0; i < 6000; ++i) {
            got = ReadFile(kSignals).value_or("");
            if (!got.empty() && got.back() == 'W') break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The marker has been recorded by now, so deleting the file loses nothing and the next
        // call starts empty. Dropping the marker turns "2W" into "2", and a lone "W" into "",
        // meaning no signal.
        unlink(kSignals);
        if (!got.empty()) got.pop_back();
        return got;
    }

private:
    BackgroundChild child_;
};

// The usbcopy key in the defaults file decides whether the box has the copy capability. Both
// shares get real directories; "public" has to exist because it is the fallback destination in the
// repair and reset tests.
void Box(bool usbcopy)
{
    WriteAccounts();
    WriteFile("/etc.defaults/vemoinfo.conf", std::string("maxdisks=\"4\"\n") + (usbcopy ? "usbcopy=\"YES\"\n" : ""));
    WriteSmbConf(Section("photo", "/volume1/photo") + Section("public", "/volume1/public"));
    MakeDirs("/volume1/photo");
    MakeDirs("/volume1/public");
}

std::string Setting(const char *key)
{
    std::string conf = ReadFile("/etc/vemoinfo.conf").value_or("");
    size_t at = conf.find(std::string(key) + "=");
    return at == std::string::npos ? "<none>" : conf.substr(at, conf.find('\n', at) - at);
}

// The caller owns the result and releases it with VEMOShareFree. A failed lookup is recorded
// without ending the test.
VEMOSHARE *Share(const char *name)
{
    VEMOSHARE *p = nullptr;
    EXPECT_EQ(VEMOShareGet(name, &p), 0) << name;
    return p;
}

}  // namespace

TEST(UsbCopy, SetRunsTheDetectToolWhenNoDeviceIsApplied)
{
    Box(true);
    Daemon daemon;
    FakeTool detect = InstallFakeTool("/usr/vemo/bin/vemousbcam");
    VEMOSHARE *photo = Share("photo");
    ASSERT_EQ(USBCopySetDestFolder(VEMO_USBCOPY_USB, photo), 0);
    EXPECT_EQ(Setting("usbcopyfolder"), "usbcopyfolder=\"photo\"");
    EXPECT_EQ(detect.CommandLines(), std::vector<std::string>{"--detect"});
    EXPECT_EQ(daemon.Signals(), "");
    // No destination: stored empty, the daemon told that nothing fits.
    ASSERT_EQ(USBCopySetDestFolder(VEMO_USBCOPY_SD, nullptr), 0);
    EXPECT_EQ(Setting("sdcopyfolder"), "sdcopyfolder=\"\"");
    EXPECT_EQ(daemon.Signals(), "2");
    // Bad kinds.
    EXPECT_EQ(USBCopySetDestFolder(0, photo), -1);
    // Clears the code left by the call with kind 0, so the check below proves that kind 3 sets the
    // error itself.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(USBCopySetDestFolder(3, photo), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(daemon.Signals(), "");
    VEMOShareFree(photo);
}

TEST(UsbCopy, SetTellsWhetherTheAppliedDeviceFits)
{
    Box(true);
    Daemon daemon;
    InstallFakeTool("/usr/vemo/bin/vemousbcam");
    MountTmpfs("/volumeUSB1/usbshare1", 8 << 20);
    WriteFile("/volumeUSB1/usbshare1/data", std::string(3 << 20, 'x'));
    WriteFile("/tmp/usbdiskapplying", "usbcopydev=\"sdq1\"\nusbcopypath=\"/volumeUSB1/usbshare1\"\n");
    struct Case {
        unsigned long long destBytes;
        // The device holds 3 MiB of data. A 2 MiB destination is too small and gives SIGUSR2
        // ("2"), while a 4 MiB one has room and gives SIGUSR1 ("1").
        const char *signals;
    } cases[] = {{2 << 20, "2"}, {4 << 20, "1"}};
    for (const Case &c : cases) {
        MountTmpfs("/volume1/photo", c.destBytes);
        VEMOSHARE *photo = Share("photo");
        ASSERT_EQ(USBCopySetDestFolder(VEMO_USBCOPY_USB, photo), 0);
        EXPECT_EQ(daemon.Signals(), c.signals) << c.destBytes;
        VEMOShareFree(photo);
        ASSERT_EQ(umount("/volume1/photo"), 0);
    }
    // The SD kind reads its own keys: no SD card is being applied.
    FakeTool detect = InstallFakeTool("/usr/vemo/bin/vemousbcam");
    VEMOSHARE *photo = Share("photo");
    ASSERT_EQ(USBCopySetDestFolder(VEMO_USBCOPY_SD, photo), 0);
    EXPECT_EQ(detect.CommandLines().size(), 1u);
    EXPECT_EQ(daemon.Signals(), "");
    VEMOShareFree(photo);
}

TEST(UsbCopy, ABoxWithoutCopyCapabilitiesIsNeverSignalled)
{
    Box(false);
    Daemon daemon;
    // The same call without a destination sends "2" on a capable box. Here it still succeeds, but
    // nothing may reach the daemon.
    ASSERT_EQ(USBCopySetDestFolder(VEMO_USBCOPY_USB, nullptr), 0);
    EXPECT_EQ(USBCopyNotifyDaemon(SIGUSR1), -1);
    EXPECT_EQ(daemon.Signals(), "");
}

TEST(UsbCopy, NotifySignalsOnlyADaemonPidFromARegularFile)
{
    Box(true);
    Daemon daemon;
    EXPECT_EQ(USBCopyNotifyDaemon(SIGUSR1), 0);
    EXPECT_EQ(USBCopyNotifyDaemon(SIGTERM), -1);
    EXPECT_EQ(daemon.Signals(), "1");
    // None of these may be used as a pid: 1 is init, while kill() takes 0 as the caller's own
    // process group and -5 as process group 5. Trailing letters, an empty file and blanks are
    // refused too.
    for (const char *content : {"1\n", "0\n", "-5\n", "12abc\n", "", "  \n"}) {
        WriteFile("/var/run/razor.pid", content);
        EXPECT_EQ(USBCopyNotifyDaemon(SIGUSR2), -1) << content;
    }
    unlink("/var/run/razor.pid");
    EXPECT_EQ(USBCopyNotifyDaemon(SIGUSR2), -1);
    MakeDirs("/var/run/razor.pid");
    EXPECT_EQ(USBCopyNotifyDaemon(SIGUSR2), -1);
}

TEST(UsbCopy, GetRepairsADestinationWhoseShareIsGone)
{
    Box(true);
    InstallFakeTool("/usr/vemo/bin/vemousbcam");
    char name[64];
    // Missing: "public".
    ASSERT_EQ(USBCopyGetDestFolder(VEMO_USBCOPY_USB, name, sizeof name), 0);
    EXPECT_STREQ(name, "public");
    EXPECT_EQ(Setting("usbcopyfolder"), "usbcopyfolder=\"public\"");
    // A share that exists stays.
    WriteFile("/etc/vemoinfo.conf", "usbcopyfolder=\"PHOTO\"\n");
    // The share is named "photo", so the lookup ignores case, and the name comes back as it was
    // stored.
    ASSERT_EQ(USBCopyGetDestFolder(VEMO_USBCOPY_USB, name, sizeof name), 0);
    EXPECT_STREQ(name, "PHOTO");
    // A share that is gone: "public"; with "public" gone too, none.
    WriteFile("/etc/vemoinfo.conf", "sdcopyfolder=\"deleted\"\n");
    ASSERT_EQ(USBCopyGetDestFolder(VEMO_USBCOPY_SD, name, sizeof name), 0);
    EXPECT_STREQ(name, "public");
    EXPECT_EQ(Setting("sdcopyfolder"), "sdcopyfolder=\"public\"");
    WriteSmbConf(Section("photo", "/volume1/photo"));
    Touch(VEMO_SHARE_SMB_CONF, 10);
    ASSERT_EQ(USBCopyGetDestFolder(VEMO_USBCOPY_SD, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(Setting("sdcopyfolder"), "sdcopyfolder=\"\"");
    char small[4];
    EXPECT_EQ(CheckUsbDefaultFolderExist(VEMO_USBCOPY_USB, small, sizeof small), 0);
    EXPECT_EQ(USBCopyGetDestFolder(0, name, sizeof name), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(USBCopyGetDestFolder(VEMO_USBCOPY_USB, nullptr, 4), -1);
}

TEST(UsbCopy, ALookupThatTimesOutKeepsTheSetting)
{
    Box(true);
    WriteFile("/etc/vemoinfo.conf", "usbcopyfolder=\"deleted\"\n");
    // The child holds the share lock exclusively, so the lookup below cannot finish. A timeout
    // does not prove that the share is gone, so the setting must not be repaired to "public".
    BackgroundChild writer([] { return VLIBCFileLock(FILE_LOCK_SMB | FILE_LOCK_EXCLUSIVE, 0); });
    ASSERT_TRUE(writer.Ready());
    char name[64];
    EXPECT_EQ(USBCopyGetDestFolder(VEMO_USBCOPY_USB, name, sizeof name), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_LOCK_TIMEOUT);
    EXPECT_EQ(Setting("usbcopyfolder"), "usbcopyfolder=\"deleted\"");
}

TEST(UsbCopy, ResetWhenTheDestinationShareIsRemoved)
{
    Box(true);
    Daemon daemon;
    InstallFakeTool("/usr/vemo/bin/vemousbcam");
    struct Case {
        const char *current, *removed;
        int result;
        // Removing another share returns 0 and changes nothing. Removing the destination returns 1
        // and falls back to "public", unless "public" is the one being removed: then the setting
        // becomes empty, although smb.conf still lists that share.
        const char *after;
    } cases[] = {{"photo", "music", 0, "usbcopyfolder=\"photo\""},
                 {"photo", "photo", 1, "usbcopyfolder=\"public\""},
                 {"public", "public", 1, "usbcopyfolder=\"\""}};
    for (const Case &c : cases) {
        WriteFile("/etc/vemoinfo.conf", std::string("usbcopyfolder=\"") + c.current + "\"\n");
        EXPECT_EQ(USBCopyResetShareFolder(VEMO_USBCOPY_USB, c.current, c.removed), c.result) << c.removed;
        EXPECT_EQ(Setting("usbcopyfolder"), c.after) << c.removed;
    }
    EXPECT_EQ(daemon.Signals(), "2");  // only the reset to none
    EXPECT_EQ(USBCopyResetShareFolder(VEMO_USBCOPY_USB, nullptr, "x"), -1);
    EXPECT_EQ(USBCopyResetShareFolder(0, "x", "x"), -1);
}
