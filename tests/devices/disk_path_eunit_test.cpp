// Disk paths behind expansion units, on units written to the sandbox's
// /sys: two single-chip ZK12B units on the eSATA ports sdg and sdh.
#include <string>
#include <vector>

#include "ebox_fixtures.h"
#include "testkit.h"
#include "vemo_disk.h"
#include "vemo_ebox.h"

using namespace vemo::test;
using namespace ebox_fixtures;

namespace {

// A 9705 chip answers register 18 after read command 0x900; bit 5 is set
// while its unit is on.
void SetPowered(unsigned host, bool on) { SetAnswers(host, {{0x900, on ? 0x20u : 0x0u}}); }

void WriteUnitChip(unsigned host, const std::string &sataHost, const std::string &emid,
                   const std::vector<std::string> &disks)
{
    Chip c;
    c.host = host;
    c.deviceid = DeviceIdOf("ZK12B");
    c.unique = "ZK12B";
    c.emid = emid;
    c.sataHost = sataHost;
    c.portNo = sataHost;
    c.disks = disks;
    WriteChip(c);
}

// Unit 1 on sdg (host 3) lists its disks out of letter order; unit 2 on
// sdh (host 4) lists one disk. Both are on.
void WriteUnits()
{
    SupportUnits();
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xf\"\nesataportcfg=\"0xc0\"\nusbportcfg=\"0x30000\"\n");
    WriteFile("/tmp/eunitseq", "eunitseq=\"sdgc,sdha\"\n");
    WriteUnitChip(3, "1", "0", {"/dev/sdgc", "/dev/sdgb", "/dev/sdga"});
    WriteUnitChip(4, "2", "0", {"/dev/sdha"});
    SetPowered(3, true);
    SetPowered(4, true);
}

}  // namespace

TEST(DiskPathParseEunit, DiskAndPartitionGetTheirPlaceInTheUnit)
{
    WriteUnits();
    struct Case {
        const char *path;
        DISK_PATH_INFO info;
    } cases[] = {
        {"/dev/sdga", {3, 2, 7, 0}},
        {"/dev/sdga2", {3, 2, 7, 2}},
        {"sdgb1", {2, 2, 7, 1}},
        {"sdgc", {1, 2, 7, 0}},
        {"/dev/sdha5", {1, 2, 8, 5}},
        // The eSATA port itself is no unit disk, though /dev/sdga is listed.
        {"/dev/sdg", {7, 8, 0, 0}},
        {"/dev/sdg1", {7, 8, 0, 1}},
        // A port letter alone on a unit's port has no disk letter.
        {"/dev/sdgd", {7, 8, 0, 0}},
    };
    for (const Case &c : cases) {
        DISK_PATH_INFO info = {-1, -1, -1, -1};
        ASSERT_EQ(disk_path_parse(c.path, &info), 0) << c.path;
        EXPECT_EQ(info.diskIdx, c.info.diskIdx) << c.path;
        EXPECT_EQ(info.container, c.info.container) << c.path;
        EXPECT_EQ(info.cnrIdx, c.info.cnrIdx) << c.path;
        EXPECT_EQ(info.partNum, c.info.partNum) << c.path;
    }
}

TEST(DiskPathParseEunit, UnlistedDiskOnUnitPortHasIndexZero)
{
    WriteUnits();
    // sdga is listed by a host (so an expansion-unit disk) but by no unit:
    // unit 1 no longer lists it, and the secondary chip that does has no
    // master to join.
    SetInfo(3, "vemo_device_list", "/dev/sdgc,/dev/sdgb");
    WriteUnitChip(5, "9", "1", {"/dev/sdga"});
    DISK_PATH_INFO info = {-1, -1, -1, -1};
    ASSERT_EQ(disk_path_parse("/dev/sdga", &info), 0);
    EXPECT_EQ(info.diskIdx, 0);
    EXPECT_EQ(info.container, 2);
    EXPECT_EQ(info.cnrIdx, 7);
}

TEST(DiskCnrIdxShift, UnitIndexAndSlot)
{
    WriteUnits();
    int idx = -1, slot = -1;
    DISK_PATH_INFO info = {3, 2, 7, 2};
    ASSERT_EQ(disk_get_cnridx_shift(&info, "/dev/sdga2", &idx, &slot), 0);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(slot, 3);
    ASSERT_EQ(disk_get_cnridx_shift(&info, "sdha", &idx, &slot), 0);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(slot, 1);

    // A unit that is off does not count.
    SetPowered(4, false);
    SyslogCapture log;
    EXPECT_EQ(disk_get_cnridx_shift(&info, "/dev/sdha", &idx, &slot), -1);
    EXPECT_TRUE(log.Contains("Cant't find the location of /dev/sdha"));
}

TEST(DiskCnrIdxShift, BoxDisksNeverAskForTheUnits)
{
    // A fresh process: listing the units would ask the BIOS device for
    // support (logged) and the chips for their power state (words written).
    WriteUnits();
    int idx = -1, slot = -1;
    DISK_PATH_INFO internal = {2, 1, 0, 0};
    ASSERT_EQ(disk_get_cnridx_shift(&internal, "/dev/sdb", &idx, &slot), 0);
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(ReadFile("/dev/vemobios.log").value_or(""), "");
    EXPECT_TRUE(Words(3).empty());
    EXPECT_TRUE(Words(4).empty());

    // The same calls for a unit disk do ask.
    DISK_PATH_INFO unitDisk = {1, 2, 8, 0};
    ASSERT_EQ(disk_get_cnridx_shift(&unitDisk, "/dev/sdha", &idx, &slot), 0);
    EXPECT_NE(ReadFile("/dev/vemobios.log").value_or(""), "");
    EXPECT_FALSE(Words(4).empty());
}
