// Space records: the filter, list search and release of shared records,
// the space UUID, the device size, container types and member disks.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "../devices/ebox_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_space.h"
#include "vlibc_error.h"

// Filters name only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace vemo::test;
using namespace space_fixtures;

namespace {

// md2: a RAID volume on sda3/sdb3; vg1: a VHR pool on md3 (sdc5, sdd5) with
// the LV volume_2; sde3: a basic volume being built; md4: an SSD cache for
// /volume1; md9: a record of a type that does not exist.
struct Box {
    // The head of the six records, kept in the order in which they are pushed.
    SPACE_INFO *list = nullptr;
    Box()
    {
        SPACE_INFO *a = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md2", "/volume1");
        a->pRaidList = RaidList({Raid("/dev/md2", RAID_LEVEL_1, {"/dev/sda3", "/dev/sdb3"})});
        SPACE_INFO *b = Space(SPACE_TYPE_STORAGE_POOL, SPACE_DEVICE_VHR, "/dev/vg1", "/dev/vg1");
        b->pVG = Vg("/dev/vg1", "VG-UUID");
        b->pRaidList = RaidList({Raid("/dev/md3", RAID_LEVEL_5, {"/dev/sdc5", "/dev/sdd5"})});
        SPACE_INFO *c = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_VHR, "/dev/vg1/volume_2", "/volume2", "/dev/vg1");
        // The volume lies in the pool's VG and shares its records. Each extra holder is counted by
        // hand, because otherwise releasing the pool would free what the volume still points to.
        c->pVG = b->pVG;
        c->pVG->refCount++;
        c->pRaidList = b->pRaidList;
        c->pRaidList->holders++;
        SPACE_INFO *d = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_BASIC, "/dev/sde3", "/volume3");
        d->state = SPACE_STATE_BUILDING;
        SPACE_INFO *e = Space(SPACE_TYPE_SSD_CACHE, SPACE_DEVICE_RAID, "/dev/md4", "/volume1");
        // The cache names /volume1 as its reference, as md2 does, so a search by reference has to
        // find both.
        e->pRaidList = RaidList({Raid("/dev/md4", RAID_LEVEL_1, {"/dev/sdf3"})});
        // It has the reference /volume1 too, so a filter by reference reaches the record and has
        // to reject its type.
        SPACE_INFO *f = Space(32, 0, "/dev/md9", "/volume1");
        for (SPACE_INFO *s : {a, b, c, d, e, f}) EXPECT_EQ(space_info_push(&list, s), 0);
    }
    // Releases the whole chain, including the VG and array list that two of the records share.
    ~Box() { space_info_free(list); }
};

// Returns the paths as a set, so the comparison ignores list order. The paths in Box are distinct,
// so no match is lost.
std::set<std::string> Matching(const SPACE_FILTER &filter, SPACE_INFO *list)
{
    std::set<std::string> out;
    for (SPACE_INFO *s = list; s; s = s->next)
        if (space_filter_match(&filter, s)) out.insert(s->szPath);
    return out;
}

// The masks share no bit: 0xff covers bits 0 to 7 and 0x30000 bits 16 and 17, so no port falls
// into two groups.
void WriteInternalPorts()
{
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x30000\"\n");
}

}  // namespace

TEST(SpaceModel, FilterTable)
{
    WriteInternalPorts();
    Box box;
    // The filter holds pointers to its numbers, with null meaning not asked, so the values need
    // variables that outlive the table. Types are bits, which lets one mask select pools and
    // caches together.
    const int volumes = SPACE_TYPE_VOLUME, poolOrCache = SPACE_TYPE_STORAGE_POOL | SPACE_TYPE_SSD_CACHE;
    const int building = SPACE_STATE_BUILDING;
    const std::set<std::string> all = {"/dev/md2",  "/dev/vg1", "/dev/vg1/volume_2",
                                       "/dev/sde3", "/dev/md4", "/dev/md9"};
    // Null and empty texts both leave a field out, and the fields that are set must all match:
    // /volume1 alone finds md2 and md4, and with the volume mask just md2. Disks are compared as
    // whole disks, so /dev/sde1 finds the space on /dev/sde3. The rows by disk also want md9,
    // since its unknown type is not turned away there.
    struct Case {
        const char *what;
        // The named initialisers in the rows have to follow the order in which SPACE_FILTER
        // declares its fields.
        SPACE_FILTER filter;
        std::set<std::string> want;
    } cases[] = {
        {"empty filter", {}, all},
        {"empty texts", {"", "", "", "", "", "", "", nullptr, nullptr}, all},
        {"type mask 1", {.pTypeMask = &volumes}, {"/dev/md2", "/dev/vg1/volume_2", "/dev/sde3"}},
        {"type mask 4|8", {.pTypeMask = &poolOrCache}, {"/dev/vg1", "/dev/md4"}},
        {"RAID path", {.szRaidPath = "/dev/md3"}, {"/dev/vg1", "/dev/vg1/volume_2"}},
        {"reference of a volume and its cache", {.szReference = "/volume1"}, {"/dev/md2", "/dev/md4"}},
        {"reference never finds a pool", {.szReference = "/dev/vg1"}, {}},
        {"path", {.szPath = "/dev/md2"}, {"/dev/md2"}},
        {"device only where path and device differ", {.szDevice = "/dev/vg1"}, {"/dev/vg1/volume_2"}},
        {"device equal to the path", {.szDevice = "/dev/md2"}, {}},
        {"disk by RAID member", {.szDisk = "/dev/sdc"}, {"/dev/vg1", "/dev/vg1/volume_2", "/dev/md9"}},
        {"basic disk by its disk", {.szDisk = "/dev/sde"}, {"/dev/sde3", "/dev/md9"}},
        {"basic disk, other partition", {.szDisk = "/dev/sde1"}, {"/dev/sde3", "/dev/md9"}},
        {"disk of no space", {.szDisk = "/dev/sdz"}, {"/dev/md9"}},
        {"state", {.pState = &building}, {"/dev/sde3"}},
        {"VG path", {.szVGPath = "/dev/vg1"}, {"/dev/vg1", "/dev/vg1/volume_2"}},
        {"VG UUID", {.szVGUUID = "VG-UUID"}, {"/dev/vg1", "/dev/vg1/volume_2"}},
        {"other VG UUID", {.szVGUUID = "other"}, {}},
        {"fields together", {.szReference = "/volume1", .pTypeMask = &volumes}, {"/dev/md2"}},
    };
    for (const Case &c : cases) EXPECT_EQ(Matching(c.filter, box.list), c.want) << c.what;

    // Starts after the table, so the message must come from the match below and not from an
    // earlier row.
    SyslogCapture log;
    SPACE_FILTER byRef{.szReference = "/volume1"};
    EXPECT_EQ(Matching(byRef, box.list).count("/dev/md9"), 0u);
    EXPECT_TRUE(log.Contains("bad space type: 32"));
    // A null filter or record counts as no match, not as an error.
    EXPECT_EQ(space_filter_match(nullptr, box.list), 0);
    EXPECT_EQ(space_filter_match(&byRef, nullptr), 0);
}

TEST(SpaceModel, SearchPushAndSharedRelease)
{
    WriteInternalPorts();
    Box box;
    // Starts as a non-null value that is no record, so a search that forgot to set it could not
    // pass unnoticed. It must not be followed before the first search.
    SPACE_INFO *found = reinterpret_cast<SPACE_INFO *>(1);
    SPACE_FILTER byVG{.szVGPath = "/dev/vg1"};
    EXPECT_EQ(space_info_search(box.list, &byVG, &found), 1);
    // Both the pool and volume_2 lie on this VG. The pool comes first in the list, so it is the
    // one returned.
    EXPECT_STREQ(found->szPath, "/dev/vg1");
    SPACE_FILTER none{.szPath = "/dev/md7"};
    EXPECT_EQ(space_info_search(box.list, &none, &found), 0);
    // A miss clears the result of the previous search instead of leaving it in place.
    EXPECT_EQ(found, nullptr);
    // A caller who only wants to know whether there is a match may pass no place for the record.
    EXPECT_EQ(space_info_search(box.list, &byVG, nullptr), 1);
    {
        SyslogCapture log;
        // Here a missing filter is an error, whereas space_filter_match answers 0 for it.
        EXPECT_EQ(space_info_search(box.list, nullptr, &found), -1);
        EXPECT_TRUE(log.Contains("Bad parameters"));
    }
    EXPECT_EQ(space_info_push(nullptr, box.list), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);

    // A pushed record loses its old next; freeing two sharers releases the
    // shared VG and RAID list once each.
    SPACE_INFO *pool = Space(SPACE_TYPE_STORAGE_POOL, SPACE_DEVICE_VHR, "/dev/vg2", "/dev/vg2");
    SPACE_INFO *lv = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_VHR, "/dev/vg2/volume_1", "/volume1", "/dev/vg2");
    // Gives the record a stale next on purpose. If the push kept it, the pair would run on into
    // the records of box, and they would be released once here and again by its destructor.
    pool->next = box.list;
    pool->pVG = lv->pVG = Vg("/dev/vg2", "U2");
    // Three holders are the two spaces and the test itself. After both spaces are released, 3 - 2
    // = 1 is left and the VG can still be read.
    pool->pVG->refCount = 3;
    pool->pRaidList = lv->pRaidList = RaidList({Raid("/dev/md5", RAID_LEVEL_1, {"/dev/sda5"})});
    pool->pRaidList->holders = 3;
    // Kept apart, because pool is gone by the time the counts are checked.
    LVM_VG_INFO *vg = pool->pVG;
    RAID_LIST *raids = pool->pRaidList;
    SPACE_INFO *pair = nullptr;
    ASSERT_EQ(space_info_push(&pair, pool), 0);
    ASSERT_EQ(space_info_push(&pair, lv), 0);
    EXPECT_EQ(pool->next, lv);
    EXPECT_EQ(lv->next, nullptr);
    space_info_free(pair);
    EXPECT_EQ(vg->refCount, 1u);
    EXPECT_EQ(raids->holders, 1);
    // The test gives up its own share, the last one, of the VG and then of the array list.
    lvm_vg_info_free(vg);
    raid_list_free(raids);
    space_info_free(nullptr);
}

TEST(SpaceModel, UuidByTypeAndDeviceType)
{
    // The answer is padded with blanks and a newline, as lvs prints it, while the cases want the
    // bare UUID.
    FakeTool lvs = InstallFakeTool("/sbin/lvs", {.output = "  LV-UUID-1  \n"});
    // asksLvs records which cases must run lvs, so a UUID that is right but was fetched the wrong
    // way still fails.
    struct Case {
        const char *what;
        int type, deviceType;
        const char *path, *device;
        const char *want;  // NULL: none
        bool asksLvs;
    } cases[] = {
        {"pool", SPACE_TYPE_STORAGE_POOL, SPACE_DEVICE_VHR, "/dev/vg1", "/dev/vg1", "VG-UUID", false},
        {"basic volume", SPACE_TYPE_VOLUME, SPACE_DEVICE_BASIC, "/dev/sdb3", "/dev/sdb3", "/dev/sdb3", false},
        {"VHR volume", SPACE_TYPE_VOLUME, SPACE_DEVICE_VHR, "/dev/vg1/lv", "/dev/vg1/lv", "LV-UUID-1", true},
        {"LV of a pool", SPACE_TYPE_ISCSI_LUN, SPACE_DEVICE_RAID, "/dev/vg1/iscsi_0", "/dev/vg1", "LV-UUID-1", true},
        {"md volume", SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md2", "/dev/md2", "MD-UUID", false},
        {"unused array", SPACE_TYPE_UNUSED, SPACE_DEVICE_RAID, "/dev/md3", "/dev/md3", "MD-UUID", false},
        {"bad type", 32, SPACE_DEVICE_RAID, "/dev/md2", "/dev/md2", nullptr, false},
    };
    for (const Case &c : cases) {
        lvs.Clear();
        SPACE_INFO *s = Space(c.type, c.deviceType, c.path, "", c.device);
        // Every case gets a VG and two arrays, so the type and device type alone decide which UUID
        // is chosen. The unused array has the path /dev/md3 and still wants MD-UUID, which shows
        // that the first array in the list is taken and not the one named by the path.
        s->pVG = Vg("/dev/vg1", "VG-UUID");
        s->pRaidList = RaidList({Raid("/dev/md2", RAID_LEVEL_1, {"/dev/sda3"}, "MD-UUID"),
                                 Raid("/dev/md3", RAID_LEVEL_1, {"/dev/sdb3"}, "OTHER")});
        SyslogCapture log;
        char *uuid = space_uuid_get(s);
        // A case without a wanted UUID expects null together with a message naming the path and
        // the type.
        if (c.want) {
            ASSERT_NE(uuid, nullptr) << c.what;
            EXPECT_STREQ(uuid, c.want) << c.what;
        } else {
            EXPECT_EQ(uuid, nullptr) << c.what;
            EXPECT_TRUE(log.Contains("Unknown space type: [/dev/md2]/[32]")) << c.what;
        }
        // The calls are cleared for each case, so this counts those of the current one.
        EXPECT_EQ(lvs.CommandLines().size(), c.asksLvs ? 1u : 0u) << c.what;
        if (c.asksLvs) {
            // lvs is asked for the path and not the device. For the LV of a pool these differ:
            // /dev/vg1/iscsi_0 against /dev/vg1.
            EXPECT_EQ(lvs.CommandLines()[0], std::string("--noheading -o lv_uuid ") + c.path);
        }
        // The text is the caller's to free, and free accepts the null of the failing case.
        free(uuid);
        space_info_free(s);
    }
    EXPECT_EQ(space_uuid_get(nullptr), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(SpaceModel, DeviceSizeOfLoopDeviceAndFile)
{
    AddLoopDevices();
    WriteFile("/tmp/disk.img", "");
    // Grows the empty file to 6 << 20 = 6291456 bytes without writing them; the loop device then
    // reports that size.
    ASSERT_EQ(truncate("/tmp/disk.img", 6 << 20), 0);
    LoopDevice loop("/tmp/disk.img");
    ASSERT_TRUE(loop.Ok());
    uint64_t size = 0;
    EXPECT_EQ(space_device_size_get(loop.Path().c_str(), &size), 0);
    EXPECT_EQ(size, 6u << 20);
    // An LV of the simulated box is a regular file of its size.
    WriteFile("/dev/mapper/vg1-volume_1", std::string(3000, 'x'));
    EXPECT_EQ(space_device_size_get("/dev/mapper/vg1-volume_1", &size), 0);
    EXPECT_EQ(size, 3000u);

    // A node that does not exist fails with the open error, which differs from the code for a
    // missing argument.
    EXPECT_EQ(space_device_size_get("/dev/mapper/vg1-none", &size), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
    EXPECT_EQ(space_device_size_get(nullptr, &size), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    // A directory exists but is neither a block device nor a regular file, so it has no size to
    // give and the failure is logged.
    MakeDirs("/tmp/dir");
    SyslogCapture log;
    EXPECT_EQ(space_device_size_get("/tmp/dir", &size), -1);
    EXPECT_TRUE(log.Contains("Failed to get size of device : /tmp/dir"));
}

TEST(SpaceModel, ContainerTypeOfDiskLists)
{
    // Two expansion units: sdga..sdgc on sdg, sdha on sdh.
    ebox_fixtures::SupportUnits();
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xf\"\nesataportcfg=\"0xc0\"\nusbportcfg=\"0x30000\"\n");
    WriteFile("/tmp/eunitseq", "eunitseq=\"sdgc,sdha\"\n");
    // Each tuple describes one unit by host, SATA host and disks. The second unit is there for the
    // case whose disks come from two different units.
    for (auto [host, sata, disks] : {std::tuple{3u, "1", std::vector<std::string>{"/dev/sdga", "/dev/sdgb"}},
                                     std::tuple{4u, "2", std::vector<std::string>{"/dev/sdha"}}}) {
        ebox_fixtures::Chip c;
        c.host = host;
        c.deviceid = ebox_fixtures::DeviceIdOf("ZK12B");
        c.unique = "ZK12B";
        // The fixture takes the same text for the SATA host and the port number.
        c.sataHost = c.portNo = sata;
        c.disks = disks;
        ebox_fixtures::WriteChip(c);
        ebox_fixtures::SetAnswers(host, {{0x900, 0x20u}});
    }
    // The counts are of disks, not units: two disks of one unit give 2, and so does one disk from
    // each of two. Mixed covers both a box with a unit and two units without the box.
    struct Case {
        const char *what;
        std::vector<std::string> disks;
        int ret, type, internal, eunit;
    } cases[] = {
        {"internal", {"/dev/sda3", "/dev/sdb3"}, 0, SPACE_CONTAINER_INTERNAL, 2, 0},
        {"one unit", {"/dev/sdga3", "/dev/sdgb3"}, 0, SPACE_CONTAINER_EUNIT, 0, 2},
        {"box and unit", {"/dev/sda3", "/dev/sdga3"}, 0, SPACE_CONTAINER_MIXED, 1, 1},
        {"two units", {"/dev/sdga3", "/dev/sdha3"}, 0, SPACE_CONTAINER_MIXED, 0, 2},
        {"bad path skipped", {"/dev/nothing", "/dev/sdb3"}, 0, SPACE_CONTAINER_INTERNAL, 1, 0},
        {"none", {}, -1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SzList *list = VLIBCSzListAlloc(0);
        for (const std::string &d : c.disks) VLIBCSzListPush(&list, d.c_str());
        // Zeroed for each case, so the zeros wanted for an empty list do not come from the case
        // before.
        SPACE_DISK_CONTAINER result{};
        SyslogCapture log;
        EXPECT_EQ(space_disk_list_container_type(list, &result), c.ret) << c.what;
        EXPECT_EQ(result.containerType, c.type) << c.what;
        EXPECT_EQ(result.internalCount, c.internal) << c.what;
        EXPECT_EQ(result.eunitCount, c.eunit) << c.what;
        // The call fails when neither kind of disk was counted. A path that is no disk is skipped
        // and does not fail the call while another disk remains.
        if (c.ret < 0) {
            EXPECT_TRUE(log.Contains("Impossible!! internal/ebox disk Count are both 0"));
        }
        VLIBCSzListFree(list);
    }
}

TEST(SpaceModel, DiskEnumSortedAndOnce)
{
    SzList *list = VLIBCSzListAlloc(0);
    SPACE_INFO *basic = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_BASIC, "/dev/sdb3", "/volume1");
    // The return value is the number of disks, and the partition /dev/sdb3 is entered as its disk
    // /dev/sdb.
    EXPECT_EQ(space_disk_enum(basic, &list), 1);
    EXPECT_EQ(Items(list), std::vector<std::string>{"/dev/sdb"});

    // Empties the list, so the disk of the basic volume cannot appear among those of the pool.
    VLIBCSzListReset(list);
    SPACE_INFO *pool = Space(SPACE_TYPE_STORAGE_POOL, SPACE_DEVICE_RAID, "/dev/vg1", "/dev/vg1");
    // Four members on three disks, since sdc serves both arrays. The members are also given out of
    // order.
    pool->pRaidList = RaidList({Raid("/dev/md2", RAID_LEVEL_1, {"/dev/sdc3", "/dev/sda3"}),
                                Raid("/dev/md3", RAID_LEVEL_1, {"/dev/sdc5", "/dev/sdab5"})});
    EXPECT_EQ(space_disk_enum(pool, &list), 3);
    // The order is that of the text and not of the disk number: "sdab" comes before "sdc" because
    // 'a' is less than 'c'.
    EXPECT_EQ(Items(list), (std::vector<std::string>{"/dev/sda", "/dev/sdab", "/dev/sdc"}));

    SzList *none = nullptr;
    // The list must be allocated by the caller; a null one is refused instead of being created.
    EXPECT_EQ(space_disk_enum(pool, &none), -1);
    EXPECT_EQ(space_disk_enum(nullptr, &list), -1);
    VLIBCSzListFree(list);
    space_info_free(basic);
    space_info_free(pool);
}
