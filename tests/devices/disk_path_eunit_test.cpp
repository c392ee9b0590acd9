// Disk paths behind expansion units. The expansion-unit list of this test
// binary comes from the fake units below, which replace the
// expansion-unit functions of the library (they are linked in their
// place).
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_disk.h"
#include "vemo_ebox.h"
#include "vlibc_szlist.h"

using namespace vemo::test;

namespace {

struct FakeUnit {
    int unitIdx;
    bool powered;
    std::vector<std::string> disks;
};

std::vector<FakeUnit> gUnits;
int gEnumCalls = 0;

int PowerOff(EBOX_HANDLE *, const unsigned int *) { return 0; }

void WriteConfig()
{
    // sdg and sdh are eSATA ports; their units list the disks below.
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xf\"\nesataportcfg=\"0xc0\"\nusbportcfg=\"0x30000\"\n");
    WriteFile("/sys/class/scsi_host/host3/vemo_pm_info",
              "vemo_device_list=\"/dev/sdgc,/dev/sdgb,/dev/sdga\"\n");
    WriteFile("/sys/class/scsi_host/host4/vemo_pm_info", "vemo_device_list=\"/dev/sdha\"\n");
    gUnits = {{1, true, {"/dev/sdgc", "/dev/sdgb", "/dev/sdga"}}, {2, true, {"/dev/sdha"}}};
}

}  // namespace

extern "C" int ebox_is_supported(void) { return 1; }

extern "C" int ebox_host_info_enum(EBOX_HOST_INFO **ppList)
{
    ++gEnumCalls;
    if (!ppList) return -1;
    EBOX_HOST_INFO *pHead = nullptr, **ppTail = &pHead;
    for (const FakeUnit &u : gUnits) {
        auto *p = static_cast<EBOX_HOST_INFO *>(calloc(1, sizeof(EBOX_HOST_INFO)));
        p->unitIdx = u.unitIdx;
        p->pDiskList = VLIBCSzListAlloc(512);
        for (const std::string &d : u.disks) VLIBCSzListPush(&p->pDiskList, d.c_str());
        if (!u.powered) p->handle.IsPowerOn = PowerOff;
        *ppTail = p;
        ppTail = &p->pNext;
    }
    *ppList = pHead;
    return static_cast<int>(gUnits.size());
}

extern "C" int ebox_disk_unit_name_get(const char *szDevPath, char *szName, size_t cbName)
{
    if (!szDevPath || !szName || cbName == 0) return -1;
    for (const FakeUnit &u : gUnits)
        for (size_t i = 0; i < u.disks.size(); ++i)
            if (u.disks[i] == szDevPath) {
                snprintf(szName, cbName, "ZK12B-%d", u.unitIdx);
                return static_cast<int>(i);
            }
    return -1;
}

TEST(DiskPathParseEunit, DiskAndPartitionGetTheirPlaceInTheUnit)
{
    WriteConfig();
    struct Case {
        const char *path;
        DISK_PATH_INFO info;
    } cases[] = {
        {"/dev/sdga", {3, 2, 7, 0}},  {"/dev/sdga2", {3, 2, 7, 2}}, {"sdgb1", {2, 2, 7, 1}},
        {"sdgc", {1, 2, 7, 0}},       {"/dev/sdha5", {1, 2, 8, 5}},
        // The eSATA port itself is no unit disk, though /dev/sdga is listed.
        {"/dev/sdg", {7, 8, 0, 0}},   {"/dev/sdg1", {7, 8, 0, 1}},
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
    WriteConfig();
    // Listed by the host (so an expansion-unit disk) but by no unit.
    gUnits[0].disks.pop_back();
    DISK_PATH_INFO info = {-1, -1, -1, -1};
    ASSERT_EQ(disk_path_parse("/dev/sdga", &info), 0);
    EXPECT_EQ(info.diskIdx, 0);
    EXPECT_EQ(info.container, 2);
    EXPECT_EQ(info.cnrIdx, 7);
}

TEST(DiskCnrIdxShift, UnitIndexAndSlot)
{
    WriteConfig();
    int idx = -1, slot = -1;
    DISK_PATH_INFO info = {3, 2, 7, 2};
    ASSERT_EQ(disk_get_cnridx_shift(&info, "/dev/sdga2", &idx, &slot), 0);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(slot, 3);
    ASSERT_EQ(disk_get_cnridx_shift(&info, "sdha", &idx, &slot), 0);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(slot, 1);

    // A unit that is off does not count.
    gUnits[1].powered = false;
    SyslogCapture log;
    EXPECT_EQ(disk_get_cnridx_shift(&info, "/dev/sdha", &idx, &slot), -1);
    EXPECT_TRUE(log.Contains("Cant't find the location of /dev/sdha"));

    // Box disks never ask for the units.
    gEnumCalls = 0;
    DISK_PATH_INFO internal = {2, 1, 0, 0};
    ASSERT_EQ(disk_get_cnridx_shift(&internal, "/dev/sdb", &idx, &slot), 0);
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(gEnumCalls, 0);
}
