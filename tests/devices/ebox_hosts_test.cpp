// Expansion units: support through the BIOS device, the host list, the
// chip and unit handles and the merge of chips into units, on fixture
// trees in the sandbox's /sys.
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "ebox_fixtures.h"
#include "testkit.h"
#include "vemo_disk.h"
#include "vemo_ebox.h"
#include "vlibc_error.h"
#include "vlibc_szlist.h"

using namespace vemo::test;
using namespace ebox_fixtures;

namespace {

// Builds chips as files under /sys, runs the host listing, handle and merge calls on them, and
// checks the resulting lists, slot tables and disk places. Most cases go the same way: say yes
// through the BIOS device, write the chips, call ebox_host_info_enum or ebox_handle_get, compare,
// and free the list. The helpers turn the library's linked structures into plain vectors and sets
// so that a whole result is compared at once. The tree, the BIOS answer and /tmp/eunitseq are
// shared inputs, so they must be in place before the call that reads them.
std::vector<std::string> Disks(const EBOX_HOST_INFO *p)
{
    std::vector<std::string> out;
    for (int i = 0; p->pDiskList && i < p->pDiskList->nItem; ++i) out.push_back(VLIBCSzListGet(p->pDiskList, i));
    return out;
}

// Starts at pNext because the head is the unit's own handle and the chips hang behind it. A unit
// of one chip thus gives one host number, not two.
std::vector<unsigned> ChainHosts(const EBOX_HANDLE &unit)
{
    std::vector<unsigned> out;
    for (const EBOX_HANDLE *h = unit.pNext; h; h = h->pNext) out.push_back(h->hostNo);
    return out;
}

// The numbers of the filled slots of a handle.
std::set<int> Slots(const EBOX_HANDLE &h)
{
    // A slot's number is its position in this array, and the expected sets in
    // SlotsByKindRoleAndModel are written in these numbers: 2 is ReadGpio, 20 is FanCountGet, 29
    // is LedDiskLight. Moving an entry changes what those sets mean, and a new one also needs the
    // size and the loop bound below raised.
    const void *slots[30] = {
        (void *)h.GpioCmdGet,
        (void *)h.GpioValueTransform,
        (void *)h.ReadGpio,
        (void *)h.WriteGpio,
        (void *)h.IsPowerOn,
        (void *)h.WhichFanErr,
        (void *)h.FanSpeedGet,
        (void *)h.UniqueGet,
        (void *)h.PowerControl,
        (void *)h.LedRaidReadyControl,
        (void *)h.LedDiskStatusControl,
        (void *)h.LedDiskStatusAllControl,
        (void *)h.FanControl,
        (void *)h.VendorIdGet,
        (void *)h.DeviceIdGet,
        (void *)h.RedundantPowerStatGet,
        (void *)h.DiskPathGet,
        (void *)h.ErrorProcessGet,
        (void *)h.HasDevice,
        (void *)h.MaxDiskGet,
        (void *)h.FanCountGet,
        (void *)h.Wait,
        (void *)h.Signal,
        (void *)h.PsuBuzzerMute,
        (void *)h.PowerBtnDisableSet,
        (void *)h.IsPowerBtnDisabled,
        (void *)h.IsSupportPowerBtnDisable,
        (void *)h.SwitchModeGet,
        (void *)h.DeepSleepLedCtl,
        (void *)h.LedDiskLight,
    };
    std::set<int> out;
    for (int i = 0; i < 30; ++i)
        if (slots[i]) out.insert(i);
    return out;
}

// Both ends are included, so {2, 12} gives eleven numbers and {0, 0} gives just 0.
std::set<int> Range(std::initializer_list<std::pair<int, int>> ranges)
{
    std::set<int> out;
    for (auto [a, b] : ranges)
        for (int i = a; i <= b; ++i) out.insert(i);
    return out;
}

// A yes is kept for the life of the process, so the question is asked in a child: its answer ends
// with it and cannot decide the next case. A child that did not exit normally gives -1, which
// matches no expected value.
int SupportedInChild()
{
    int status = RunInChild([] { return ebox_is_supported(); });
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(EboxSupport, TheBiosAnswerDecides)
{
    struct Case {
        const char *bios;  // nullptr: no device
        int supported;
    } cases[] = {
        {"support 0\n", 0}, {"support 1\n", 1}, {"support 2\n", 1}, {"support 3\n", 0}, {"eup 2\n", 0}, {nullptr, 0},
    };
    for (const Case &c : cases) {
        // The device has to be gone for the nullptr case, and the log has to be gone so that the
        // exact comparison below proves a single query per child.
        unlink("/dev/vemobios");
        unlink("/dev/vemobios.log");
        if (c.bios) WriteBios(c.bios);
        EXPECT_EQ(SupportedInChild(), c.supported) << (c.bios ? c.bios : "no device");
        if (c.bios) {
            EXPECT_EQ(ReadFile("/dev/vemobios.log").value_or(""), "0x80044b29 00000000\n") << c.bios;
        }
    }
}

TEST(EboxSupport, AYesIsKeptANoIsAskedAgain)
{
    WriteBios("support 0\n");
    EXPECT_EQ(ebox_is_supported(), 0);
    EXPECT_EQ(ebox_is_supported(), 0);
    // Two calls left two lines: a no is not remembered, so a later yes from the BIOS can still
    // take effect.
    EXPECT_EQ(ReadFile("/dev/vemobios.log").value_or(""), "0x80044b29 00000000\n0x80044b29 00000000\n");

    // Without support there are no units and no unit names.
    WriteUnit("ZK4A", 1, 1, 'g');
    EBOX_HOST_INFO *pList = nullptr;
    // The chip's files are complete, so the count of 0 comes from the missing support alone.
    EXPECT_EQ(ebox_host_info_enum(&pList), 0);
    ebox_host_info_free(pList);
    char szName[32];
    EXPECT_EQ(ebox_disk_unit_name_get("/dev/sdga", szName, sizeof szName), -1);

    WriteBios("support 1\n");
    // Starts the log afresh, so that the single line expected at the end belongs to the first yes.
    unlink("/dev/vemobios.log");
    EXPECT_EQ(ebox_is_supported(), 1);
    WriteBios("support 0\n");
    // The BIOS now says no, yet the kept yes answers without asking. It stays for the rest of this
    // process, so a case that needs a no cannot follow here.
    EXPECT_EQ(ebox_is_supported(), 1);
    EXPECT_EQ(ReadFile("/dev/vemobios.log").value_or(""), "0x80044b29 00000000\n");
}

TEST(EboxHosts, ListedInNameOrderWithTheirFacts)
{
    SupportUnits();
    Chip a;
    a.host = 2;
    a.disks = {"/dev/sdga", "/dev/sdgb"};
    a.sataHost = "1";
    a.deepSleep = true;
    WriteChip(a);
    Chip b;
    b.host = 10;
    b.disks = {"/dev/sdha"};
    b.sataHost = "2";
    b.vendorid = "0x1b4b";
    b.deviceid = "0x9705";
    b.unique = "ZK4B";
    WriteChip(b);
    // Hosts without a device list are no expansion-unit ports.
    WriteFile("/sys/class/scsi_host/host0/vemo_pm_info", "vemo_device_list=\"\"\n");
    // This host has no vemo_pm_info at all, while host0 has one with an empty disk list; neither
    // may appear in the count of 2.
    WriteFile("/sys/class/scsi_host/host1/proc_name", "ahci\n");

    EBOX_HOST_INFO *pList = nullptr;
    ASSERT_EQ(ebox_host_info_enum(&pList), 2);
    ASSERT_NE(pList, nullptr);
    ASSERT_NE(pList->pNext, nullptr);
    // Names are compared as text, so host10 comes before host2 although its number is higher.
    EXPECT_EQ(pList->hostNo, 10);
    EXPECT_STREQ(pList->szHostDir, "/sys/class/scsi_host/host10/");
    EXPECT_STREQ(pList->szVendorId, "0x1b4b");
    EXPECT_STREQ(pList->szDeviceId, "0x9705");
    EXPECT_EQ(pList->deepSleep, 0);
    EXPECT_EQ(Disks(pList), (std::vector<std::string>{"/dev/sdha"}));
    EXPECT_EQ(pList->unitIdx, 1);
    const EBOX_HOST_INFO *p2 = pList->pNext;
    EXPECT_EQ(p2->hostNo, 2);
    EXPECT_EQ(p2->deepSleep, 1);
    EXPECT_EQ(Disks(p2), (std::vector<std::string>{"/dev/sdga", "/dev/sdgb"}));
    EXPECT_EQ(p2->pNext, nullptr);
    // The unit handle's paths are the master's; its chain holds the master chip.
    EXPECT_STREQ(p2->handle.szGpioPath, "/sys/class/scsi_host/host2/vemo_pm_gpio");
    // The chain has an entry even for a unit of one chip, so code that walks the chips needs no
    // special case for the master.
    EXPECT_EQ(ChainHosts(p2->handle), (std::vector<unsigned>{2}));
    EXPECT_EQ(ebox_unit_is_power_on(pList), 1);
    ebox_host_info_free(pList);
}

TEST(EboxHandles, ChipKindFromTheDeviceId)
{
    SupportUnits();
    // The id is searched for a known number rather than compared whole, which is why pm-9705-rev2
    // is accepted. When both numbers occur, as in 3726/9705, the 3726 kind wins.
    struct Case {
        const char *deviceid;
        int kind;  // 0 refused, 3 3726/3826, 9 9705
    } cases[] = {
        {"0x3726", 3}, {"0x3826", 3}, {"0x9705", 9}, {"pm-9705-rev2", 9}, {"3726/9705", 3}, {"0x5744", 0},
    };
    for (const Case &c : cases) {
        Chip chip;
        chip.host = 3;
        chip.deviceid = c.deviceid;
        chip.unique = "ZK12A";
        chip.disks = {"/dev/sdga"};
        WriteChip(chip);
        EBOX_HANDLE h;
        int ok = ebox_handle_get(HostDir(3).c_str(), &h, 3);
        EXPECT_EQ(ok, c.kind ? 1 : 0) << c.deviceid;
        if (c.kind == 3) {
            EXPECT_EQ(h.ReadGpio, &ebox_3xxx_read_gpio) << c.deviceid;
        }
        if (c.kind == 9) {
            EXPECT_EQ(h.ReadGpio, &ebox_9705_read_gpio) << c.deviceid;
        }
        if (ok) {
            EXPECT_EQ(h.hostNo, 3u);
            EXPECT_GE(h.semId, 0);
            EXPECT_STREQ(h.szInfoPath, "/sys/class/scsi_host/host3/vemo_pm_info");
        }
    }
    // A host without disks, or a key missing, gives no handle.
    Chip empty;
    // No disks are set, so WriteChip writes an empty vemo_device_list.
    empty.host = 4;
    WriteChip(empty);
    EBOX_HANDLE h;
    EXPECT_EQ(ebox_handle_get(HostDir(4).c_str(), &h, 4), 0);
    // Disks are listed now, so this refusal is due to the keys left out, EMID among them.
    WriteFile(InfoPath(4), "deviceid=\"0x3726\"\nvemo_device_list=\"/dev/sdga\"\nUnique=\"ZK4A\"\n");
    EXPECT_EQ(ebox_handle_get(HostDir(4).c_str(), &h, 4), 0);
}

TEST(EboxHandles, SlotsByKindRoleAndModel)
{
    SupportUnits();
    // The slots common to masters and working secondaries: vendor and device id, disk path, error
    // state, device lookup, bay count, and the semaphore's Wait and Signal.
    const std::set<int> shared = {13, 14, 16, 17, 18, 19, 21, 22};
    auto with = [&](std::set<int> s) {
        s.insert(shared.begin(), shared.end());
        return s;
    };
    // A plain master adds the gpio, fan, power and LED slots. Slot 1, GpioValueTransform, stays
    // empty in every set below.
    const std::set<int> master = with(Range({{0, 0}, {2, 12}, {20, 20}}));
    // A secondary can reach its gpio, tell the power state and model, and drive its disk LEDs. It
    // has no fan or power control slots, as those belong to the master.
    const std::set<int> secondary = with({0, 2, 3, 4, 7, 10, 11});
    // EMID 0 makes a chip the master. Twelve-bay models have secondaries with slots of their own,
    // but a four-bay model with EMID 1 gets a handle with no slots, not even the shared ones.
    // Callers must therefore test a slot before using it, even when ebox_handle_get returned 1.
    struct Case {
        const char *model;
        const char *emid;
        std::set<int> slots;
        bool fullFanCheck;
    } cases[] = {
        {"ZK12A", "0", with(Range({{0, 0}, {2, 12}, {15, 15}, {20, 20}, {23, 23}})), true},
        {"ZK12AP", "0", with(Range({{0, 0}, {2, 12}, {15, 15}, {20, 20}, {23, 23}})), true},
        {"ZT12A", "0", with(Range({{0, 0}, {2, 12}, {15, 15}, {20, 20}, {23, 23}})), true},
        {"ZK4A", "0", master, false},
        {"ZK4", "0", master, false},
        {"ZT5", "0", master, false},
        {"ZT5B", "0", with(Range({{0, 0}, {2, 12}, {20, 20}, {24, 25}, {27, 27}})), true},
        {"ZT2B", "0", with(Range({{0, 0}, {2, 12}, {20, 20}, {24, 25}, {27, 27}})), false},
        {"ZT12A", "2", secondary, false},
        {"ZK12AP", "1", secondary, false},
        {"ZK4A", "1", {}, false},
        {"ZK12B", "0", with(Range({{0, 0}, {2, 12}, {15, 15}, {20, 20}, {23, 25}, {27, 29}})), false},
        {"ZK12BP", "0", with(Range({{0, 0}, {2, 12}, {15, 15}, {20, 20}, {23, 25}, {27, 29}})), false},
        {"ZK4B", "0", with(Range({{0, 0}, {2, 12}, {20, 20}, {24, 25}, {27, 29}})), false},
        {"ZK12B", "3", with({0, 2, 3, 4, 7, 10, 11, 29}), false},
        {"ZK4B", "1", {}, false},
    };
    for (const Case &c : cases) {
        Chip chip;
        chip.host = 5;
        chip.deviceid = DeviceIdOf(c.model);
        chip.emid = c.emid;
        chip.unique = c.model;
        chip.disks = {"/dev/sdga"};
        WriteChip(chip);
        EBOX_HANDLE h;
        ASSERT_EQ(ebox_handle_get(HostDir(5).c_str(), &h, 5), 1) << c.model;
        EXPECT_EQ(Slots(h), c.slots) << c.model << " EMID " << c.emid;
        // fullFanCheck counts just for masters of the 3726/3826 kind; in the other rows its false
        // is never looked at.
        if (DeviceIdOf(c.model) != "0x9705" && std::string(c.emid) == "0") {
            EXPECT_EQ(h.WhichFanErr, c.fullFanCheck ? &ebox_3xxx_which_fan_err : &ebox_3xxx_small_fan_err) << c.model;
        }
        EXPECT_GE(h.semId, 0) << c.model;
    }
}

TEST(EboxHandles, UnitHandleSlotsAndItsFirstChip)
{
    SupportUnits();
    WriteUnit("ZK4A", 1, 1, 'g');
    EBOX_HANDLE unit;
    ASSERT_EQ(ebox_unit_handle_get(HostDir(1).c_str(), &unit, 1), 1);
    // The unit handle gets its slots whatever the model can do: this ZK4A unit has slot 15,
    // RedundantPowerStatGet, which the ZK4A chip handle lacks. A filled slot here says nothing
    // about the hardware.
    std::set<int> all = Range({{0, 29}});
    all.erase(1);
    EXPECT_EQ(Slots(unit), all);
    ASSERT_NE(unit.pNext, nullptr);
    // ebox_unit_handle_get links the first chip but leaves its slots empty, so this chip cannot be
    // called through yet.
    EXPECT_TRUE(Slots(*unit.pNext).empty());
    EXPECT_EQ(unit.LedDiskStatusControl, &ebox_unit_led_disk_status_control);
    EXPECT_EQ(unit.HasDevice, &ebox_host_info_has_device);
    // The head is a local variable, so the chain is freed from its first linked chip on.
    ebox_handle_free(unit.pNext);
}

TEST(EboxMerge, TwelveBayUnitInEmidOrder)
{
    SupportUnits();
    // Host 4 is the master; its secondaries sit on hosts 5, 6, 7 with EMID 2, 1, 3.
    auto chips = WriteUnit("ZT12A", 4, 4, 'g');
    // WriteUnit gave hosts 5 and 6 EMID 1 and 2. Swapping them makes host order and EMID order
    // differ, so a merge by host number would be caught.
    SetInfo(5, "EMID", "2");
    SetInfo(6, "EMID", "1");
    EBOX_HOST_INFO *pList = nullptr;
    ASSERT_EQ(ebox_host_info_enum(&pList), 1);
    EXPECT_EQ(pList->hostNo, 4);
    EXPECT_EQ(ChainHosts(pList->handle), (std::vector<unsigned>{4, 6, 5, 7}));
    std::vector<std::string> want = chips[0].disks;
    // Indexes follow the hosts, so EMID order 0, 1, 2, 3 is chips 0, 2, 1, 3. The disks then run
    // sdga to sdgc, sdgg to sdgi, sdgd to sdgf and sdgj to sdgl.
    for (int i : {2, 1, 3}) want.insert(want.end(), chips[i].disks.begin(), chips[i].disks.end());
    EXPECT_EQ(Disks(pList), want);
    // The unit's slot adds up its chain: four chips of three bays give 12, where a single chip
    // handle would answer 3.
    EXPECT_EQ(pList->handle.MaxDiskGet(&pList->handle), 12);

    char szList[512] = "";
    ASSERT_EQ(pList->handle.DiskPathGet(&pList->handle, szList, sizeof szList), 1);
    std::string joined;
    for (const std::string &d : want) joined += (joined.empty() ? "" : ",") + d;
    EXPECT_EQ(szList, joined);
    ebox_host_info_free(pList);
}

TEST(EboxMerge, SecondaryMatchedBySataHostElsePortNo)
{
    SupportUnits();
    WriteUnit("ZK12A", 1, 1, 'g', "1");
    WriteUnit("ZK12A", 2, 1, 'h', "2");
    Chip byPort;  // no master shares its sata_host; port_no 2 is unit h's
    byPort.host = 3;
    byPort.emid = "1";
    byPort.unique = "ZK12A";
    byPort.sataHost = "9";
    byPort.portNo = "2";
    byPort.disks = {"/dev/sdhd"};
    WriteChip(byPort);
    Chip orphan;  // matches nothing: dropped
    orphan.host = 4;
    orphan.emid = "2";
    orphan.unique = "ZK12A";
    orphan.sataHost = "8";
    orphan.portNo = "8";
    orphan.disks = {"/dev/sdia"};
    WriteChip(orphan);

    EBOX_HOST_INFO *pList = nullptr;
    // Four hosts give two units: one secondary is merged into unit h and the orphan is dropped.
    ASSERT_EQ(ebox_host_info_enum(&pList), 2);
    EXPECT_EQ(Disks(pList), (std::vector<std::string>{"/dev/sdga", "/dev/sdgb", "/dev/sdgc"}));
    EXPECT_EQ(ChainHosts(pList->handle), (std::vector<unsigned>{1}));
    // The secondary's disk is appended after the master's three, so its place in the unit is the
    // fourth.
    EXPECT_EQ(Disks(pList->pNext), (std::vector<std::string>{"/dev/sdha", "/dev/sdhb", "/dev/sdhc", "/dev/sdhd"}));
    EXPECT_EQ(ChainHosts(pList->pNext->handle), (std::vector<unsigned>{2, 3}));
    ebox_host_info_free(pList);

    // Without a master no unit is made; the per-host records stay with the caller.
    RemoveTree("/sys/class/scsi_host/host1");
    RemoveTree("/sys/class/scsi_host/host2");
    pList = nullptr;
    EXPECT_EQ(ebox_host_info_enum(&pList), 0);
    // A count of 0 does not mean an empty list: the pointer is set and must still be freed, so
    // callers cannot skip the free on 0.
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->hostNo, 3);
    ebox_host_info_free(pList);
}

TEST(EboxMerge, UnitIndexFromTheUnitSequence)
{
    SupportUnits();
    WriteUnit("ZK4A", 1, 1, 'g', "1");
    WriteUnit("ZK4A", 2, 1, 'h', "2");
    // The index is the 1-based position of the unit's first disk in the sequence, so "sdha,sdga"
    // gives g 2 and h 1. A unit left out of the sequence gets 0, while without the file both units
    // get 1. An empty item still takes up a position, which puts sdha at 2 in ",sdha".
    struct Case {
        const char *seq;  // nullptr: no /tmp/eunitseq
        int g, h;
    } cases[] = {
        {nullptr, 1, 1},
        {"eunitseq=\"sdha,sdga\"\n", 2, 1},
        {"eunitseq=\"sdga\"\n", 1, 0},
        // An empty item names no unit.
        {"eunitseq=\",sdha\"\n", 0, 2},
    };
    for (const Case &c : cases) {
        // Removed on each round so that the nullptr case runs without a file and no sequence
        // carries over.
        unlink("/tmp/eunitseq");
        if (c.seq) WriteFile("/tmp/eunitseq", c.seq);
        EBOX_HOST_INFO *pList = nullptr;
        ASSERT_EQ(ebox_host_info_enum(&pList), 2);
        EXPECT_EQ(pList->unitIdx, c.g) << (c.seq ? c.seq : "none");
        EXPECT_EQ(pList->pNext->unitIdx, c.h) << (c.seq ? c.seq : "none");
        ebox_host_info_free(pList);
    }
}

TEST(EboxMerge, UnitNameAndPlaceOfADisk)
{
    SupportUnits();
    WriteUnit("ZK4A", 1, 1, 'g', "1");
    WriteUnit("ZK12B", 2, 4, 'h', "2");
    WriteFile("/tmp/eunitseq", "eunitseq=\"sdga,sdha\"\n");
    char szName[32] = "";
    // The result is the disk's 0-based place in the merged unit, and the number in the name is the
    // unit's index from the sequence. sdhc is third in the second unit, hence 2 and ZK12B-2; sdhl
    // is the last of 4 x 3 disks, hence 11.
    EXPECT_EQ(ebox_disk_unit_name_get("/dev/sdhc", szName, sizeof szName), 2);
    EXPECT_STREQ(szName, "ZK12B-2");
    EXPECT_EQ(ebox_disk_unit_name_get("/dev/sdhl", szName, sizeof szName), 11);
    EXPECT_EQ(ebox_disk_unit_name_get("/dev/sdga", szName, sizeof szName), 0);
    EXPECT_STREQ(szName, "ZK4A-1");
    EXPECT_EQ(ebox_disk_unit_name_get("/dev/sdgz", szName, sizeof szName), -1);
    EXPECT_EQ(ebox_disk_unit_name_get(nullptr, szName, sizeof szName), -1);
    // A model outside the table has no name of its own.
    SetInfo(1, "Unique", "ZQ9");
    // The place and the index do not depend on the model, so both survive an unknown one and just
    // the name part changes.
    EXPECT_EQ(ebox_disk_unit_name_get("/dev/sdga", szName, sizeof szName), 0);
    EXPECT_STREQ(szName, "Unknown-1");
}

TEST(EboxModels, BaysAndFansByModel)
{
    SupportUnits();
    // bays is counted per chip, so twelve-bay models show 3. A model outside the table gives -1
    // for both numbers, which callers must not use as a count.
    struct Case {
        const char *model;
        int bays, fans;
        const char *full;
    } cases[] = {
        {"ZK4", 4, 1, "Vemotrix-ZK4"},       {"ZK4A", 4, 1, "Vemotrix-ZK4A"},     {"ZK4B", 4, 3, "Vemotrix-ZK4B"},
        {"ZK12A", 3, 4, "Vemotrix-ZK12A"},   {"ZK12AP", 3, 4, "Vemotrix-ZK12AP"}, {"ZK12B", 3, 4, "Vemotrix-ZK12B"},
        {"ZK12BP", 3, 4, "Vemotrix-ZK12BP"}, {"ZT5", 5, 1, "Vemotrix-ZT5"},       {"ZT5A", 5, 1, "Vemotrix-ZT5A"},
        {"ZT5B", 5, 2, "Vemotrix-ZT5B"},     {"ZT12A", 3, 4, "Vemotrix-ZT12A"},   {"ZT2B", 2, 1, "Vemotrix-ZT2B"},
        {"Unknown", -1, -1, "Unknown"},      {"ZK4C", -1, -1, "Unknown"},
    };
    for (const Case &c : cases) {
        Chip chip;
        chip.host = 1;
        chip.deviceid = DeviceIdOf(c.model);
        chip.unique = c.model;
        chip.disks = {"/dev/sdga"};
        WriteChip(chip);
        EBOX_HANDLE h;
        ASSERT_EQ(ebox_handle_get(HostDir(1).c_str(), &h, 1), 1) << c.model;
        char szFull[32] = "";
        h.UniqueGet(&h, szFull, sizeof szFull);
        EXPECT_STREQ(szFull, c.full) << c.model;
        EXPECT_EQ(h.MaxDiskGet(&h), c.bays) << c.model;
        EXPECT_EQ(h.FanCountGet(&h), c.fans) << c.model;
        // A 9705 model is unknown to a 3726/3826 chip and the other way round.
        if (c.bays > 0) {
            // Gives a known model the other kind of chip. The handle is fetched again because the
            // functions for a kind are chosen when it is made.
            SetInfo(1, "deviceid", DeviceIdOf(c.model) == "0x9705" ? "0x3726" : "0x9705");
            ASSERT_EQ(ebox_handle_get(HostDir(1).c_str(), &h, 1), 1) << c.model;
            EXPECT_EQ(h.MaxDiskGet(&h), -1) << c.model;
        }
    }
    // While the host is in error handling the model is not looked at.
    SetInfo(1, "deviceid", "0x3726");
    // The loop ended on an unknown model, which gives -1 by itself. With ZK4A restored, the -1
    // below can come from error_handle alone.
    SetInfo(1, "Unique", "ZK4A");
    SetInfo(1, "error_handle", "yes");
    EBOX_HANDLE h;
    ASSERT_EQ(ebox_handle_get(HostDir(1).c_str(), &h, 1), 1);
    EXPECT_EQ(h.MaxDiskGet(&h), -1);
    SetInfo(1, "error_handle", "maybe");
    SyslogCapture log;
    // The same handle sees the changed value, so error_handle is read from the file at the call
    // and not kept from when the handle was made. A value that is not understood also ends in -1,
    // with a log line.
    EXPECT_EQ(h.FanCountGet(&h), -1);
    EXPECT_TRUE(log.Contains("value of [error_handle] is [maybe]. Not right"));
}

// The disk library's expansion-unit paths on a real unit tree.
TEST(EboxDiskPaths, UnitDisksGetTheirPlace)
{
    SupportUnits();
    // sdg and sdh are eSATA ports with a unit each.
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xf\"\nesataportcfg=\"0xc0\"\nusbportcfg=\"0x30000\"\n");
    WriteUnit("ZK4A", 3, 1, 'g', "1");
    WriteUnit("ZK4A", 4, 1, 'h', "2");
    WriteFile("/tmp/eunitseq", "eunitseq=\"sdga,sdha\"\n");
    // For a unit disk the second letter gives the 1-based disk number and the first one the port:
    // sdgc2 is disk 3 on port 7, partition 2. A plain sdg is the port's own disk, so it takes
    // number 7 itself, with a different container and no port index.
    struct Case {
        const char *path;
        DISK_PATH_INFO info;
    } cases[] = {
        {"/dev/sdga", {1, 2, 7, 0}},  {"/dev/sdgc2", {3, 2, 7, 2}}, {"sdgb1", {2, 2, 7, 1}},
        {"/dev/sdha5", {1, 2, 8, 5}}, {"/dev/sdg", {7, 8, 0, 0}},
    };
    for (const Case &c : cases) {
        // Preset to a value that no case expects, so a field the parser leaves alone shows up as a
        // mismatch.
        DISK_PATH_INFO info = {-1, -1, -1, -1};
        ASSERT_EQ(disk_path_parse(c.path, &info), 0) << c.path;
        EXPECT_EQ(info.diskIdx, c.info.diskIdx) << c.path;
        EXPECT_EQ(info.container, c.info.container) << c.path;
        EXPECT_EQ(info.cnrIdx, c.info.cnrIdx) << c.path;
        EXPECT_EQ(info.partNum, c.info.partNum) << c.path;
    }

    int idx = -1, slot = -1;
    DISK_PATH_INFO info = {3, 2, 7, 2};
    ASSERT_EQ(disk_get_cnridx_shift(&info, "/dev/sdgc2", &idx, &slot), 0);
    // This is the unit's index from the sequence, not the port number 7 that info carries.
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(slot, 3);
    // info still describes sdgc2, yet the result is that of sdha, so for these disks the path
    // decides.
    ASSERT_EQ(disk_get_cnridx_shift(&info, "sdha", &idx, &slot), 0);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(slot, 1);

    // Unit h powered off: register 4 (read command 0x200) has bit 1 set.
    SetAnswers(4, {{0x200, 0x2}});
    SyslogCapture log;
    // The disk is still listed and its unit still in the sequence, so the power state alone takes
    // its place away.
    EXPECT_EQ(disk_get_cnridx_shift(&info, "/dev/sdha", &idx, &slot), -1);
    EXPECT_TRUE(log.Contains("Cant't find the location of /dev/sdha"));

    // A secondary chip without its master makes no unit: its disks have no place.
    RemoveTree("/sys/class/scsi_host/host3");
    RemoveTree("/sys/class/scsi_host/host4");
    Chip secondary;
    // sdga is still named in /tmp/eunitseq, so the lookups below fail for want of a master and not
    // for want of an index.
    secondary.host = 5;
    secondary.emid = "1";
    secondary.unique = "ZK12A";
    secondary.disks = {"/dev/sdga"};
    WriteChip(secondary);
    EXPECT_EQ(disk_get_cnridx_shift(&info, "/dev/sdga", &idx, &slot), -1);
    char szName[32];
    EXPECT_EQ(ebox_disk_unit_name_get("/dev/sdga", szName, sizeof szName), -1);
}
