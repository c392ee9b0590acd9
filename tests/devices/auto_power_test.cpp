// The auto power schedule file, the power-on load into the BIOS device in
// UTC, the EuP state through the Super I/O chip and front-panel events on a
// box without a serial line.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_autopower.h"
#include "vlibc_error.h"

using namespace vemo::test;

// Drives the schedule and BIOS calls against plain files that stand in for the box, then compares
// what those files hold. A test scripts the BIOS by writing request answers to /dev/vemobios
// through ResetBios, makes the library call, and reads back the request log and the power-on
// table. The schedule file is the shared input: VEMOAutoPowerConfSet fills it, and the load and
// the EuP step later read it. ResetBios has to come before the call under test, because the log
// checks count and index its lines from the start.
VEMO_TEST_FIXED_CLOCK();

namespace {

constexpr const char *kConf = "/etc/power_sched.conf";

// Replaces the BIOS script and drops the log and table of the previous run, so that a missing
// table afterwards means that no load succeeded since this call.
void ResetBios(const std::string &content)
{
    WriteFile("/dev/vemobios", content, 0600);
    unlink("/dev/vemobios.log");
    unlink("/dev/vemobios.poweron");
}

// Returns the logged requests in order, one string per line. A missing log gives an empty vector,
// the same as no request at all.
std::vector<std::string> BiosLog()
{
    std::vector<std::string> out;
    std::istringstream in(ReadFile("/dev/vemobios.log").value_or(""));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Hex of a little-endian int32, as the log shows it.
std::string Hex32(uint32_t v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%02x%02x%02x%02x", v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >> 24);
    return buf;
}

// The decoded table. The defaults, -1 and false, mark a table that is missing or of the wrong
// size, which differs from a loaded empty one with count 0.
struct Loaded {
    int32_t count = -1, enabled = -1;
    std::vector<AUTO_POWER_ON_HW_ITEM> items;
    bool restZero = false;
};

Loaded PowerOnTable()
{
    Loaded out;
    const std::string raw = ReadFile("/dev/vemobios.poweron").value_or("");
    if (raw.size() != sizeof(AUTO_POWER_ON_HW)) return out;
    AUTO_POWER_ON_HW hw;
    memcpy(&hw, raw.data(), sizeof hw);
    out.count = hw.count;
    out.enabled = hw.enabled;
    out.restZero = true;
    // The loop runs to the array size and not to hw.count, so a wrong count cannot read past the
    // items. Slots from hw.count on must be zero for restZero to stay true.
    for (int i = 0; i < VEMO_AUTO_POWER_MAX; i++) {
        const auto &it = hw.items[i];
        if (i < hw.count) out.items.push_back(it);
        else out.restZero = out.restZero && it.minute == 0 && it.hour == 0 && it.weekdays == 0;
    }
    return out;
}

// The tzset call makes the new zone take effect at once, since localtime_r is not required to look
// at TZ again by itself.
void SetTz(const char *tz)
{
    setenv("TZ", tz, 1);
    tzset();
}

bool SameEntries(const std::vector<AUTO_POWER_SCHED_ENTRY> &a, const AUTO_POWER_SCHED_ENTRY *b, int n)
{
    if (static_cast<int>(a.size()) != n) return false;
    // An empty vector may hand out a null pointer, which memcmp must not get even for zero bytes,
    // hence the test of n first.
    return n == 0 || memcmp(a.data(), b, a.size() * sizeof a[0]) == 0;
}

}  // namespace

TEST(AutoPowerConf, ListsArePackedReadBackAndTheOtherOneKept)
{
    ASSERT_TRUE(SandboxReady());
    unlink(kConf);
    AUTO_POWER_SCHED_ENTRY got[VEMO_AUTO_POWER_MAX];
    // A missing file reads as an empty schedule, 0, unlike a file that exists but lacks the
    // section.
    EXPECT_EQ(VEMOAutoPowerConfGet(VEMO_AUTO_POWER_ON, VEMO_AUTO_POWER_MAX, got), 0);

    const AUTO_POWER_SCHED_ENTRY on = {1, 0x3E, 7, 30};
    ASSERT_EQ(VEMOAutoPowerConfSet(VEMO_AUTO_POWER_ON, 1, &on), 1);
    // An entry is one decimal number with enabled, weekdays, hour and minute in its bytes from the
    // top: {1, 0x3E, 7, 30} is 0x013E071E, or 20842270.
    EXPECT_EQ(ReadFile(kConf).value_or(""), "[Power On schedule]\n20842270\n[Power Off schedule]\n");
    struct stat st;
    ASSERT_EQ(stat(kConf, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(VEMOAutoPowerConfGet(VEMO_AUTO_POWER_ON, VEMO_AUTO_POWER_MAX, got), 1);
    EXPECT_TRUE(SameEntries({on}, got, 1));
    EXPECT_EQ(VEMOAutoPowerConfGet(VEMO_AUTO_POWER_OFF, VEMO_AUTO_POWER_MAX, got), 0);

    // Fields are masked when written; the power-on list stays first.
    const AUTO_POWER_SCHED_ENTRY off[] = {{1, 0x7F, 40, 5}, {3, 0xFF, 23, 70}};
    // The result counts the entries of both lists: one kept power-on time plus two new power-off
    // times. The masks keep the low bits, so hour 40 becomes 40 & 31 = 8, minute 70 becomes 70 &
    // 63 = 6, and enabled 3 becomes 1.
    ASSERT_EQ(VEMOAutoPowerConfSet(VEMO_AUTO_POWER_OFF, 2, off), 3);
    ASSERT_EQ(VEMOAutoPowerConfGet(VEMO_AUTO_POWER_OFF, VEMO_AUTO_POWER_MAX, got), 2);
    EXPECT_TRUE(SameEntries({{1, 0x7F, 8, 5}, {1, 0x7F, 23, 6}}, got, 2));
    ASSERT_EQ(VEMOAutoPowerConfGet(VEMO_AUTO_POWER_ON, VEMO_AUTO_POWER_MAX, got), 1);
    EXPECT_TRUE(SameEntries({on}, got, 1));
    // Two entries are stored, but the caller's room for one limits both the copy and the result.
    EXPECT_EQ(VEMOAutoPowerConfGet(VEMO_AUTO_POWER_OFF, 1, got), 1);
    EXPECT_FALSE(Exists("/tmp/power_sched.conf.tmp"));

    // Other lines are passed over; reading stops at the next section.
    WriteFile(kConf, "# note\n[Power Off schedule]\nx\n25102336\n[Other]\n20842270\n");
    ASSERT_EQ(VEMOAutoPowerConfGet(VEMO_AUTO_POWER_OFF, VEMO_AUTO_POWER_MAX, got), 1);
    EXPECT_TRUE(SameEntries({{1, 0x7F, 8, 0}}, got, 1));
    // A file without the list reads -1; the writer takes it as empty.
    EXPECT_EQ(VEMOAutoPowerConfGet(VEMO_AUTO_POWER_ON, VEMO_AUTO_POWER_MAX, got), -1);
    ASSERT_EQ(VEMOAutoPowerConfSet(VEMO_AUTO_POWER_ON, 0, nullptr), 1);
    // The rewrite puts out the two known sections only: the note, the "x" line and the [Other]
    // section are gone.
    EXPECT_EQ(ReadFile(kConf).value_or(""), "[Power On schedule]\n[Power Off schedule]\n25102336\n");

    EXPECT_EQ(VEMOAutoPowerConfGet(2, 1, got), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VEMOAutoPowerConfSet(VEMO_AUTO_POWER_ON, -1, &on), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(AutoPowerConf, WritingOneListKeepsEveryEntryOfTheOther)
{
    ASSERT_TRUE(SandboxReady());
    std::string text = "[Power On schedule]\n[Power Off schedule]\n";
    // Enabled entries for all weekdays, one minute apart from 00:00; the last, i = 104, is 01:44.
    // With the new power-on time the file then holds 106.
    for (int i = 0; i < 105; i++) text += std::to_string(0x017F0000 + (i / 60) * 256 + i % 60) + "\n";
    WriteFile(kConf, text);
    const AUTO_POWER_SCHED_ENTRY on = {1, 0x3E, 7, 30};
    EXPECT_EQ(VEMOAutoPowerConfSet(VEMO_AUTO_POWER_ON, 1, &on), 106);
    EXPECT_EQ(ReadFile(kConf).value_or(""),
              "[Power On schedule]\n20842270\n" + text.substr(strlen("[Power On schedule]\n")));
}

TEST(AutoPowerConf, AFailedWriteLeavesTheOldFile)
{
    ASSERT_TRUE(SandboxReady());
    // A file bound over the path cannot be replaced by a rename.
    const std::string old = "[Power On schedule]\n25102336\n[Power Off schedule]\n";
    WriteFile(kConf, "");
    BindFileOver(kConf, old);
    const AUTO_POWER_SCHED_ENTRY on = {1, 0x3E, 7, 30};
    EXPECT_EQ(VEMOAutoPowerConfSet(VEMO_AUTO_POWER_ON, 1, &on), -1);
    EXPECT_EQ(ReadFile(kConf).value_or(""), old);
    // The trailing dot keeps the schedule file itself out of the match, so only a leftover
    // temporary file beside it would fail here.
    for (const std::string &name : ListDir("/etc"))
        EXPECT_EQ(name.rfind("power_sched.conf.", 0), std::string::npos) << name;
}

TEST(AutoPowerLoad, EnabledPowerOnTimesGoToTheBiosInUtc)
{
    ASSERT_TRUE(SandboxReady());
    WriteFile("/etc.defaults/vemoinfo.conf", "maxlanport=\"1\"\n");
    struct Case {
        const char *tz;
        std::vector<AUTO_POWER_SCHED_ENTRY> entries;
        int32_t count, enabled;
        std::vector<AUTO_POWER_ON_HW_ITEM> items;  // {minute, hour, weekdays}
        uint32_t event;
    };
    // POSIX zone strings count hours west of UTC, so CST-8 is eight hours ahead: 07:30 becomes
    // 23:30 of the day before and the weekday mask 0x06 moves down to 0x03. EST5 goes the other
    // way: 22:00 becomes 03:00 of the next day, and bit 6 wraps round to bit 0. Disabled entries
    // are left out of the count. With none enabled an empty table is still loaded, and the event
    // is 0x5701 instead of 0x5700.
    const Case cases[] = {
        {"CST-8", {{1, 0x06, 7, 30}, {0, 0x7F, 9, 0}, {1, 0x40, 20, 0}}, 2, 1, {{30, 23, 0x03}, {0, 12, 0x40}}, 0x5700},
        {"EST5", {{1, 0x40, 22, 0}}, 1, 1, {{0, 3, 0x01}}, 0x5700},
        {"IST-5:30", {{1, 0x02, 0, 10}}, 1, 1, {{40, 18, 0x01}}, 0x5700},
        {"Europe/Berlin", {{1, 0x7F, 7, 30}}, 1, 1, {{30, 5, 0x7F}}, 0x5700},
        {"UTC0", {{0, 0x7F, 7, 30}, {0, 0x01, 1, 0}}, 0, 0, {}, 0x5701},
    };
    // Summer time in Berlin on both days; the second lies past what a 32-bit
    // time_t holds.
    for (long long now : {1784109600LL /* 2026-07-15 10:00 UTC */, 2225959200LL /* 2040-07-15 10:00 UTC */}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(now);
            FreezeClock(now);
            SetTz(c.tz);
            // With the answer 2 the EuP step ends after its query, which keeps Super I/O requests
            // out of the log checked below.
            ResetBios("eup 2\n");
            ASSERT_GE(VEMOAutoPowerConfSet(VEMO_AUTO_POWER_ON, static_cast<int>(c.entries.size()), c.entries.data()),
                      0);
            ASSERT_EQ(external_auto_power_on_set(), 0) << c.tz;
            const Loaded got = PowerOnTable();
            EXPECT_EQ(got.count, c.count) << c.tz;
            EXPECT_EQ(got.enabled, c.enabled) << c.tz;
            EXPECT_TRUE(got.restZero) << c.tz;
            ASSERT_EQ(got.items.size(), c.items.size()) << c.tz;
            for (size_t i = 0; i < c.items.size(); i++) {
                EXPECT_EQ(got.items[i].minute, c.items[i].minute) << c.tz << " " << i;
                EXPECT_EQ(got.items[i].hour, c.items[i].hour) << c.tz << " " << i;
                EXPECT_EQ(got.items[i].weekdays, c.items[i].weekdays) << c.tz << " " << i;
            }
            // The EuP check, the load, then the event with no text.
            const std::vector<std::string> log = BiosLog();
            ASSERT_EQ(log.size(), 3u) << c.tz;
            EXPECT_EQ(log[0], "0xc0044bda ");
            // Only the request number is compared here, as PowerOnTable has already checked the
            // payload.
            EXPECT_EQ(log[1].rfind("0xc1344b13 ", 0), 0u);
            EXPECT_EQ(log[2], "0xc0884b01 " + Hex32(c.event) + Hex32(0) + std::string(256, '0')) << c.tz;
        }
    }
}

TEST(AutoPowerLoad, AFailedLoadSendsNoEventAndFails)
{
    ASSERT_TRUE(SandboxReady());
    SyslogCapture syslog;
    WriteFile("/etc.defaults/vemoinfo.conf", "");
    const AUTO_POWER_SCHED_ENTRY on = {1, 0x3E, 7, 30};
    ASSERT_EQ(VEMOAutoPowerConfSet(VEMO_AUTO_POWER_ON, 1, &on), 1);
    // The load request fails once. The log then holds the EuP query and the refused load, and no
    // event after them.
    ResetBios("eup 2\nfail 0xc1344b13 1\n");
    EXPECT_EQ(external_auto_power_on_set(), -1);
    EXPECT_TRUE(syslog.Contains("set auto poweron fail"));
    EXPECT_FALSE(Exists("/dev/vemobios.poweron"));
    EXPECT_EQ(BiosLog().size(), 2u);
    // The failure was used up: the next load goes through.
    EXPECT_EQ(external_auto_power_on_set(), 0);
    EXPECT_EQ(PowerOnTable().count, 1);

    unlink("/dev/vemobios");
    EXPECT_EQ(external_auto_power_on_set(), -1);
    EXPECT_EQ(external_auto_power_on_hw_set(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(AutoPowerEup, StandbyFollowsWakeOnLanAndThePowerOnTimes)
{
    ASSERT_TRUE(SandboxReady());
    // Files cannot be created in the real procfs directory, so a tmpfs is laid over it to hold the
    // port count.
    MountTmpfs("/proc/sys/kernel");
    const AUTO_POWER_SCHED_ENTRY enabledOn = {1, 0x3E, 7, 30};
    const AUTO_POWER_SCHED_ENTRY disabledOn = {0, 0x3E, 7, 30};
    struct Case {
        const char *what;
        const char *eup;  // the BIOS's answer, "" none (the call fails)
        const char *ports;
        const char *wolIface;  // "" none
        const AUTO_POWER_SCHED_ENTRY *entry;
        int want;  // register value after
    };
    // The register starts at 0x03. A wake source that counts turns it into 0x01, and otherwise it
    // becomes 0x13. Wake-on-LAN on eth1 does not count with one port, since only eth0 is then
    // internal. A failed EuP query is handled like the answer 1, so the power-on times are looked
    // at, while the answer 0 ignores them.
    const Case cases[] = {
        {"wol on eth1 of two ports", "eup 1\n", "2\n", "eth1", &enabledOn, 0x01},
        {"wol on eth1, one port", "eup 0\n", "1\n", "eth1", nullptr, 0x13},
        {"check, enabled time", "eup 1\n", "2\n", "", &enabledOn, 0x01},
        {"check, disabled time", "eup 1\n", "2\n", "", &disabledOn, 0x13},
        {"failed check, enabled time", "", "2\n", "", &enabledOn, 0x01},
        {"no check", "eup 0\n", "2\n", "", &enabledOn, 0x13},
    };
    for (const Case &c : cases) {
        WriteFile("/proc/sys/kernel/vemo_internal_netif_num", c.ports);
        WriteFile("/etc.defaults/vemoinfo.conf", "support_wol=\"yes\"\n");
        WriteFile("/etc/vemoinfo.conf", c.wolIface[0] ? std::string(c.wolIface) + "_wol_options=\"g\"\n" : "");
        ASSERT_GE(VEMOAutoPowerConfSet(VEMO_AUTO_POWER_ON, c.entry ? 1 : 0, c.entry), 0);
        ResetBios(std::string(c.eup) + "superio 4 0xfa 0x03\n");
        ASSERT_EQ(external_modify_eup_status(), 0) << c.what;
        char want[64];
        snprintf(want, sizeof want, "superio 4 0xfa %#04x\n", c.want);
        EXPECT_EQ(ReadFile("/dev/vemobios").value_or(""), std::string(c.eup) + want) << c.what;
        const std::vector<std::string> log = BiosLog();
        // The three requests are the EuP query, the register read and the register write.
        ASSERT_EQ(log.size(), 3u) << c.what;
        EXPECT_EQ(log[1], "0xc0034bd8 04fa00");
    }

    // Nothing to do: no Super I/O request at all.
    ResetBios("eup 2\nsuperio 4 0xfa 0x03\n");
    EXPECT_EQ(external_modify_eup_status(), 0);
    EXPECT_EQ(BiosLog(), std::vector<std::string>{"0xc0044bda "});

    // The register cannot be read: nothing is written.
    SyslogCapture syslog;
    // The script has no superio line, so the read fails; the log ends with that request and no
    // write follows.
    ResetBios("eup 0\n");
    EXPECT_EQ(external_modify_eup_status(), -1);
    EXPECT_TRUE(syslog.Contains("superio read faild."));
    EXPECT_EQ(BiosLog().size(), 2u);
    unlink("/dev/vemobios");
    EXPECT_EQ(external_modify_eup_status(), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
}

TEST(AutoPowerEup, InternalPortCountComesFromTheKernelThenTheSetting)
{
    ASSERT_TRUE(SandboxReady());
    MountTmpfs("/proc/sys/kernel");
    struct Case {
        const char *proc;  // nullptr: no file
        const char *conf;
        int want;
    };
    // The kernel's count wins when it is a positive number; "0" and "x" fall through to
    // maxlanport. There "0" is taken as it is, while text that is no number, or no setting at all,
    // gives 1.
    const Case cases[] = {
        {"3\n", "maxlanport=\"2\"\n", 3},   {"0\n", "maxlanport=\"2\"\n", 2},     {"x\n", "maxlanport=\"4\"\n", 4},
        {nullptr, "maxlanport=\"0\"\n", 0}, {nullptr, "maxlanport=\"two\"\n", 1}, {nullptr, "", 1},
    };
    for (const Case &c : cases) {
        unlink("/proc/sys/kernel/vemo_internal_netif_num");
        if (c.proc) WriteFile("/proc/sys/kernel/vemo_internal_netif_num", c.proc);
        WriteFile("/etc.defaults/vemoinfo.conf", c.conf);
        EXPECT_EQ(internal_netif_num_get(), c.want) << (c.proc ? c.proc : "-") << c.conf;
    }
    // No port is an error of the EuP step, before any Super I/O request.
    WriteFile("/etc.defaults/vemoinfo.conf", "maxlanport=\"0\"\n");
    ResetBios("eup 1\nsuperio 4 0xfa 0x03\n");
    // The last case above left no kernel file, so the setting's 0 is the port count. The single
    // logged request is the EuP query.
    EXPECT_EQ(external_modify_eup_status(), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2A00);
    EXPECT_EQ(BiosLog().size(), 1u);
}

TEST(AutoPowerEvent, WithoutASerialLineEventsGoToTheBios)
{
    ASSERT_TRUE(SandboxReady());
    WriteFile("/etc.defaults/vemoinfo.conf", "supportuart2=\"no\"\n");
    ResetBios("");
    EXPECT_EQ(external_uart2_event_send(0x1234, 2, "hi"), 0);
    // The payload is the event, the length and a text field of 128 bytes filled up with zeros:
    // "hi" takes 4 hex digits and 252 zeros follow.
    EXPECT_EQ(BiosLog(),
              std::vector<std::string>{"0xc0884b01 " + Hex32(0x1234) + Hex32(2) + "6869" + std::string(252, '0')});
    // A long text is cut to 127 characters and terminated.
    ResetBios("");
    const std::string longText(200, 'a');
    EXPECT_EQ(external_uart2_event_send(0x5700, 200, longText.c_str()), 0);
    std::string text;
    for (int i = 0; i < 127; i++) text += "61";
    // The length sent is the cut one, 127 and not 200, and the last byte of the field stays zero.
    EXPECT_EQ(BiosLog(), std::vector<std::string>{"0xc0884b01 " + Hex32(0x5700) + Hex32(127) + text + "00"});

    // The BIOS's answer is the result.
    ResetBios("fail 0xc0884b01 1\n");
    EXPECT_EQ(external_uart2_event_send(0x5700, 0, nullptr), -1);
    ResetBios("");
    EXPECT_EQ(external_uart2_event_send(0x5700, -1, "x"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(external_uart2_event_send(0x5700, 3, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    // The bad arguments, a negative length and a length without a text, are refused before the
    // device is asked.
    EXPECT_EQ(BiosLog().size(), 0u);
}
