// System facts: memory figures, the USB-boot flag, the patch file table,
// Wake-on-LAN and the network backup service.
#include <string.h>
#include <sys/file.h>
#include <sys/mount.h>

#include "testkit.h"
#include "vemo_system.h"
#include "vlibc_error.h"

using vemo::test::FakeToolOptions;
using vemo::test::InstallFakeTool;
using vemo::test::MountTmpfs;
using vemo::test::SyslogCapture;
using vemo::test::WriteFile;

namespace {

// Puts `content` in place of /proc/meminfo for this sandbox.
void FakeMeminfo(const std::string &content)
{
    // The content goes into an ordinary file first, because /proc/meminfo cannot be rewritten; the
    // bind mount then covers it and stays in place after this returns.
    WriteFile("/tmp/meminfo", content);
    ASSERT_EQ(mount("/tmp/meminfo", "/proc/meminfo", nullptr, MS_BIND, nullptr), 0);
}

}  // namespace

// The real file must be read before the fake one is mounted over it. Figures are found by key,
// whatever the order of the lines.
TEST(SystemMemInfo, KeysAreFoundOnAnyLine)
{
    // The real file of a current kernel has MemAvailable as its third line.
    MEM_INFO real = {};
    ASSERT_EQ(system_mem_info_get(&real), 0);
    EXPECT_GT(real.MemTotal, 0u);
    EXPECT_GT(real.MemFree, 0u);
    EXPECT_GT(real.Cached, 0u);
    EXPECT_LE(real.MemFree, real.MemTotal);

    // The lines run in reverse, and SwapCached ends in another key's name: matching anywhere in
    // the line could give 9 for Cached instead of 400.
    FakeMeminfo("Cached:   400 kB\nSwapCached: 9 kB\nMemFree:  200 kB\nMemTotal: 1000 kB\n");
    // Distinct starting values show which field was left alone: Buffers is third and must still be
    // 3.
    MEM_INFO info = {1, 2, 3, 4};
    ASSERT_EQ(system_mem_info_get(&info), 0);
    EXPECT_EQ(info.MemTotal, 1000u);
    EXPECT_EQ(info.MemFree, 200u);
    EXPECT_EQ(info.Buffers, 3u);  // missing: left as the caller set it
    EXPECT_EQ(info.Cached, 400u);

    SyslogCapture log;
    EXPECT_EQ(system_mem_info_get(nullptr), -1);
    EXPECT_TRUE(log.Contains("Bad parameters"));
}

// Any number other than 0 counts as yes, as the case with 2 shows. Text counts as 0 without a log
// line, while an empty or missing file also gives 0 but is logged.
TEST(ManutilIsUsbBoot, KernelFlag)
{
    // procfs lets no one create files, so a tmpfs covers the folder to make room for the flag.
    MountTmpfs("/proc/sys/kernel");
    const struct {
        const char *content;  // nullptr: no file
        int answer;
        const char *line;
    } cases[] = {
        {"1\n", 1, nullptr},
        {"2\n", 1, nullptr},
        {"0\n", 0, nullptr},
        {"text\n", 0, nullptr},
        {"", 0, "fgets failed for SZF_SYS_HAS_DYN_MODULE"},
        {nullptr, 0, "failed to open /proc/sys/kernel/vemo_dyn_module"},
    };
    for (auto &c : cases) {
        // Needed for the case without a file, which would otherwise read what the case before it
        // left.
        vemo::test::RemoveTree(SZF_SYS_HAS_DYN_MODULE);
        if (c.content) WriteFile(SZF_SYS_HAS_DYN_MODULE, c.content);
        // A fresh capture for each case keeps an earlier case's log lines out of the check for
        // silence.
        SyslogCapture log;
        EXPECT_EQ(manutil_is_usb_boot(), c.answer) << (c.content ? c.content : "missing");
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line)) << log.Joined();
        } else {
            EXPECT_TRUE(log.Lines().empty()) << log.Joined();
        }
    }
}

// Names lie 64 bytes apart, so the four take 256 bytes. The buffer is filled with 'z' beforehand
// so that a write past the table or past the given size shows.
TEST(SystemPatchFileGet, TableIsCopiedUpToTheBuffer)
{
    char names[1024];
    memset(names, 'z', sizeof names);
    int count = 0;
    ASSERT_EQ(system_patch_file_get(names, sizeof names, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(names, "zImage");
    EXPECT_STREQ(names + 64, "rd.bin");
    EXPECT_STREQ(names + 128, "updater");
    EXPECT_STREQ(names + 192, "VERSION");
    EXPECT_EQ(names[256], 'z');  // nothing beyond the table

    memset(names, 'z', sizeof names);
    count = 0;
    // 100 bytes hold the first entry and 36 bytes of the second. The count is still 4: it gives
    // the size of the table, not how many entries fitted.
    ASSERT_EQ(system_patch_file_get(names, 100, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(names, "zImage");
    EXPECT_EQ(memcmp(names + 64, "rd.bin", 6), 0);
    EXPECT_EQ(names[100], 'z');

    SyslogCapture log;
    EXPECT_EQ(system_patch_file_get(nullptr, 256, &count), -1);
    EXPECT_EQ(system_patch_file_get(names, 0, &count), -1);
    EXPECT_EQ(system_patch_file_get(names, 256, nullptr), -1);
    EXPECT_TRUE(log.Contains("parameter cannot be NULL"));
}

// Both conditions are needed: the capability in the defaults file and "g" in the interface's own
// key. The value "yes" is matched without regard to case.
TEST(NetWolIsEnabled, CapabilityAndInterfaceSetting)
{
    const struct {
        const char *support;
        const char *options;  // nullptr: no key
        int answer;
    } cases[] = {
        {"yes", "g", 1},     {"YES", "g", 1}, {"yes", "d", 0},   {"yes", "", 0},
        {"yes", nullptr, 0}, {"no", "g", 0},  {nullptr, "g", 0},
    };
    for (auto &c : cases) {
        WriteFile("/etc.defaults/vemoinfo.conf", c.support ? std::string("support_wol=\"") + c.support + "\"\n" : "");
        // For the case without options the file holds an unrelated key, so that the key is missing
        // while the file is not.
        WriteFile("/etc/vemoinfo.conf",
                  c.options ? std::string("eth0_wol_options=\"") + c.options + "\"\n" : "other=1\n");
        EXPECT_EQ(net_wol_is_enabled("eth0"), c.answer)
            << (c.support ? c.support : "-") << " " << (c.options ? c.options : "-");
    }
    VLIBCErrorStateSetCode(0);
    // A null name answers like a disabled interface; only the error code tells them apart.
    EXPECT_EQ(net_wol_is_enabled(nullptr), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(NetbkpIsEnabled, SettingReadUnderItsLock)
{
    for (auto [value, answer] : {std::pair{"yes", 1}, std::pair{"YES", 1}, std::pair{"no", 0}}) {
        WriteFile("/etc/vemoinfo.conf", std::string("runnetbkp=\"") + value + "\"\n");
        EXPECT_EQ(netbkp_is_enabled(), answer) << value;
    }
    WriteFile("/etc/vemoinfo.conf", "other=1\n");
    EXPECT_EQ(netbkp_is_enabled(), 0);

    // A writer holding the lock: the answer is 0 after the time limit.
    WriteFile("/etc/vemoinfo.conf", "runnetbkp=\"yes\"\n");
    vemo::test::MakeDirs("/tmp/lock");
    // An flock belongs to the open file description, so a lock taken here also blocks the library
    // when it opens the same file again in this process.
    int fd = open("/tmp/lock/lock_vemoinfo", O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(netbkp_is_enabled(), 0);
    close(fd);
    // Closing the descriptor dropped the lock. The same setting now reads as 1, which shows that
    // the 0 came from the lock.
    EXPECT_EQ(netbkp_is_enabled(), 1);
}

// The scripts are replaced by fakes that record their arguments, so each step checks which ones
// ran and with which word.
TEST(NetbkpService, ScriptsAndTheSshDaemon)
{
    auto rsync = InstallFakeTool("/usr/vemo/etc/rc.d/S84rsyncd.sh");
    auto netbkp = InstallFakeTool("/usr/vemo/etc/rc.d/S85vemonetbkpd.sh");
    auto sshd = InstallFakeTool("/usr/vemo/etc/rc.d/S95sshd.sh");
    // Recorded calls would otherwise add up from step to step. The capture by reference matters,
    // because rsync is assigned a new fake further down and the lambda must clear that one.
    auto clear = [&] {
        rsync.Clear();
        netbkp.Clear();
        sshd.Clear();
    };

    WriteFile("/etc.defaults/vemoinfo.conf", "supportssh=\"yes\"\n");
    EXPECT_EQ(netbkp_service(NETBKP_SERVICE_STOP), 0);
    EXPECT_EQ(rsync.CommandLines(), std::vector<std::string>{"stop"});
    EXPECT_EQ(netbkp.CommandLines(), std::vector<std::string>{"stop"});
    // Stopping the backup keeps SSH for its other users: restarted, not stopped.
    EXPECT_EQ(sshd.CommandLines(), std::vector<std::string>{"restart"});
    clear();
    EXPECT_EQ(netbkp_service(NETBKP_SERVICE_START), 0);
    EXPECT_EQ(rsync.CommandLines(), std::vector<std::string>{"start"});
    EXPECT_EQ(sshd.CommandLines(), std::vector<std::string>{"start"});

    clear();
    // Without SSH support the two backup scripts still run, and the SSH script is left alone.
    WriteFile("/etc.defaults/vemoinfo.conf", "supportssh=\"no\"\n");
    EXPECT_EQ(netbkp_service(NETBKP_SERVICE_START), 0);
    EXPECT_EQ(netbkp.CommandLines(), std::vector<std::string>{"start"});
    EXPECT_TRUE(sshd.Calls().empty());

    // A script's own exit status does not count.
    clear();
    FakeToolOptions failing;
    failing.status = 1;
    rsync = InstallFakeTool("/usr/vemo/etc/rc.d/S84rsyncd.sh", failing);
    EXPECT_EQ(netbkp_service(NETBKP_SERVICE_STOP), 0);

    clear();
    WriteFile("/etc.defaults/vemoinfo.conf", "other=1\n");
    VLIBCErrorStateSetCode(0);
    // The missing supportssh key makes the call fail, but the backup script has already been run
    // by then: -1 does not mean that nothing was done.
    EXPECT_EQ(netbkp_service(NETBKP_SERVICE_STOP), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_READ);
    EXPECT_EQ(netbkp.CommandLines(), std::vector<std::string>{"stop"});

    clear();
    // Neither value is a known action, so the call must be refused before any script is started.
    for (int action : {0, 3}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(netbkp_service(action), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    }
    EXPECT_TRUE(rsync.Calls().empty());
}
