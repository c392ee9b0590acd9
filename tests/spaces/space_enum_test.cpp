// The space enumeration on fixture boxes: a space map, building files, md
// arrays in sysfs, LV devices as regular files and the layer status file.
#include <stdio.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_space.h"
#include "vemo_vspace.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace md_fixtures;

namespace {

// The log check in the first test spells out this same path, so the two have to change together.
const char *kMap = "/tmp/space/space_mapping.xml";

// Mask 0xff covers bits 0 to 7, so sda to sdh are internal disks.
void WritePortConfig()
{
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x30000\"\n");
}

// substr(5) cuts off "/dev/", so /dev/md3 gets the UUID "uuid-md3". The map entry names no member
// disks; those have to come from the array fixtures in sysfs.
std::string RaidTag(const std::string &md, const std::string &level = "raid1")
{
    return "<raid path=\"" + md + "\" uuid=\"uuid-" + md.substr(5) + "\" level=\"" + level +
           "\" version=\"1.2\">\n</raid>\n";
}

// A space over one array (a volume, an SSD cache or an unused array).
std::string MdSpace(const std::string &md, const std::string &reference, const std::string &level = "raid1")
{
    std::string ref;
    // A reference starting with "/volume" also gets a volume element. Others, such as "@unused",
    // leave the inner reference block empty.
    if (reference.rfind("/volume", 0) == 0)
        ref = "<volume path=\"" + reference + "\" dev_path=\"" + md + "\">\n</volume>\n";
    return "<space path=\"" + md + "\" reference=\"" + reference + "\" >\n<device>\n" + RaidTag(md, level) +
           "</device>\n<reference>\n" + ref + "</reference>\n</space>\n";
}

// A pool over arrays with LVs {name, reference, kind "volume"/"iscsitrg"}.
std::string PoolSpace(const std::string &vg, const std::vector<std::string> &mds,
                      const std::vector<std::vector<std::string>> &lvs, const std::string &status = "normal")
{
    std::string raids, volumes, luns;
    for (const std::string &md : mds) raids += RaidTag(md);
    for (const auto &lv : lvs) {
        // The kind doubles as the element name. {"volume_1", "/volume1", "volume"} in /dev/vg1
        // becomes a volume element with path /volume1 and dev_path /dev/vg1/volume_1. Volumes and
        // LUNs are collected apart because the map keeps them in separate blocks.
        const std::string tag =
            "<" + lv[2] + " path=\"" + lv[1] + "\" dev_path=\"" + vg + "/" + lv[0] + "\">\n</" + lv[2] + ">\n";
        (lv[2] == "volume" ? volumes : luns) += tag;
    }
    // The total of 9000 is fixed and comes back as the size of the pool record. The designed
    // number of physical volumes follows the number of arrays passed in.
    return "<space path=\"" + vg + "\" reference=\"@storage_pool\" >\n<device>\n<lvm path=\"" + vg + "\" uuid=\"vg-" +
           vg.substr(5) + "\" designed_pv_counts=\"" + std::to_string(mds.size()) + "\" status=\"" + status +
           "\" total_size=\"9000\" free_size=\"100\" pe_size=\"4\">\n<raids>\n" + raids +
           "</raids>\n</lvm>\n</device>\n<reference>\n<volumes>\n" + volumes + "</volumes>\n<iscsitrgs>\n" + luns +
           "</iscsitrgs>\n</reference>\n</space>\n";
}

// Replaces the whole map, so a test has to pass all its spaces in one string.
void WriteMap(const std::string &spaces)
{
    WriteFile(kMap, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n" + spaces + "</spaces>\n");
}

// Giving fewer members than raidDisks is how the tests describe an array with missing disks.
Array Md(int num, std::vector<Member> members, int raidDisks = 2, const std::string &level = "raid1")
{
    Array a;
    a.num = num;
    a.level = level;
    a.raidDisks = raidDisks;
    a.members = std::move(members);
    return a;
}

Array Clean(int num, const std::string &part1, const std::string &part2)
{
    return Md(num, {{part1, "in_sync", "0"}, {part2, "in_sync", "1"}});
}

// The map borrows the records, so its pointers are dead once the list is freed. Of two records
// with the same path the later one wins, so a test that cares compares the sizes. Looking up an
// absent path with [] inserts a null pointer, which is why tests check for null or use count.
std::map<std::string, SPACE_INFO *> ByPath(SPACE_INFO *list)
{
    std::map<std::string, SPACE_INFO *> out;
    for (SPACE_INFO *s = list; s; s = s->next) out[s->szPath] = s;
    return out;
}

// The enumeration refuses a list pointer that is not null, so it is cleared here and callers may
// pass one they have just freed. Direct calls of space_info_get have to clear it themselves. The
// result is the number of records, or -1.
int Enum(const SPACE_FILTER &filter, SPACE_INFO **list)
{
    *list = nullptr;
    return space_info_enum(&filter, list);
}

// The test's own pid is in both the file name and the text, so the file belongs to a process that
// is running. The number keeps several files of one test apart.
void WriteBuildFile(int num, const std::string &text)
{
    WriteFile("/tmp/space/space_building_" + std::to_string(getpid()) + "_" + std::to_string(num),
              "pid=" + std::to_string(getpid()) + "\n" + text);
}

// Every field of a listing: a line per space, one per array under it with
// a line of its members, and one for the VG with its LVs.
std::string Render(const SPACE_INFO *list)
{
    std::string out;
    char line[1024];
    // uint64_t is not the same type on all platforms, so values are cast to match %llu.
    auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    for (const SPACE_INFO *s = list; s; s = s->next) {
        // Key to a space line: t is the type, d the device type, s the status bits, then
        // state/step, size, done/total, r the redundancy and c the container type.
        snprintf(line, sizeof line, "%s %s %s t%d d%d s%d %d/%d %llu %llu/%llu r%d c%d\n", s->szPath, s->szReference,
                 s->szDevice, s->type, s->deviceType, s->status, s->state, s->step, u(s->ullSize), u(s->ullDone),
                 u(s->ullTotal), s->redundancy, s->containerType);
        out += line;
        for (const RAID_LIST *n = s->pRaidList; n; n = n->next) {
            const RAID_INFO *r = n->pInfo;
            if (!r) continue;
            // An array line gives the level after L, the superblock version, then
            // wanted/active/spare disks, the status, the array and member sizes in bytes, and the
            // sync state with done/total. It ends in a newline and an indent so that the members,
            // as path:state:slot, follow on a line of their own.
            snprintf(line, sizeof line, "  %s md%d %s L%d %d.%d %d/%d/%d s%d %llu %llu %u:%llu/%llu\n   ", r->szPath,
                     r->mdNum, r->szUUID, r->level, r->sbMajor, r->sbMinor, r->raidDisks, r->activeDisks, r->spareDisks,
                     r->status, u(r->ullSize), u(r->ullMemberSize), r->sync.state, u(r->sync.ullDone),
                     u(r->sync.ullTotal));
            out += line;
            for (const RAID_DISK *d = r->pDisks; d; d = d->next)
                out += " " + std::string(d->szPath) + ":" + std::to_string(d->state) + ":" + std::to_string(d->slot);
            out += "\n";
        }
        if (s->pVG) {
            snprintf(line, sizeof line, "  %s %llu n%d", s->pVG->szPath, u(s->pVG->ullTotalSize), s->pVG->normal);
            out += line;
            for (const LVM_LV_INFO *lv = s->pVG->pLVList; lv; lv = lv->next)
                out += " " + std::string(lv->szPath) + "=" + std::to_string(lv->ullSize);
            out += "\n";
        }
    }
    return out;
}

}  // namespace

TEST(SpaceEnum, NothingGivesNoSpaces)
{
    SPACE_FILTER filter{};
    SPACE_INFO *list = nullptr;
    // A box without a map file is not an error: the count is 0 and the list stays null. The broken
    // map further down gives -1, so callers can tell the two apart.
    EXPECT_EQ(space_info_enum(&filter, &list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(space_info_enum_by_type(SPACE_TYPE_VOLUME, &list), 0);
    EXPECT_EQ(space_info_get("/dev/md2", &list), 0);

    EXPECT_EQ(space_info_enum(nullptr, &list), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    SPACE_INFO *busy = space_info_alloc();
    // A pointer that already holds a record is refused by both calls, and the record remains the
    // caller's to free.
    EXPECT_EQ(space_info_enum(&filter, &busy), -1);
    EXPECT_EQ(space_info_get("/dev/md2", &busy), -1);
    space_info_free(busy);

    // The elements are never closed, so parsing fails. The failure must reach the caller through
    // the enumeration and through the lookup by path.
    WriteFile(kMap, "<spaces><space>");
    SyslogCapture log;
    EXPECT_EQ(space_info_enum(&filter, &list), -1);
    EXPECT_TRUE(log.Contains("failed to parse spaces of /tmp/space/space_mapping.xml"));
    EXPECT_TRUE(log.Contains("Failed to enum spaces from mapping file"));
    EXPECT_EQ(space_info_get("/dev/md2", &list), -1);
}

TEST(SpaceEnum, PoolLvRecordsShareOneVgCopyAndOneRaidList)
{
    WritePortConfig();
    WriteArray(Clean(3, "sda5", "sdb5"));
    WriteMap(PoolSpace("/dev/vg1", {"/dev/md3"},
                       {{"volume_1", "/volume1", "volume"},
                        {"volume_2", "/volume2", "volume"},
                        {"iscsi_0", "/iscsi/lun0", "iscsitrg"}}));
    // These regular files stand in for LV devices, and their length is what the records report as
    // size: 1000 and 2000 bytes. The LV vg1/volume_1 is looked up as vg1-volume_1 under
    // /dev/mapper.
    WriteFile("/dev/mapper/vg1-volume_1", std::string(1000, 'x'));
    WriteFile("/dev/mapper/vg1-volume_2", std::string(2000, 'x'));

    // The types are bits, so one mask can ask for two kinds. The map yields four records, two
    // volumes, a LUN and the pool, and the LUN is filtered out, which leaves 3.
    const int mask = SPACE_TYPE_VOLUME | SPACE_TYPE_STORAGE_POOL;
    SPACE_FILTER filter{};
    filter.pTypeMask = &mask;
    SPACE_INFO *list = nullptr;
    ASSERT_EQ(Enum(filter, &list), 3);
    auto by = ByPath(list);
    ASSERT_EQ(by.size(), 3u);
    SPACE_INFO *pool = by["/dev/vg1"], *v1 = by["/dev/vg1/volume_1"], *v2 = by["/dev/vg1/volume_2"];
    ASSERT_TRUE(pool && v1 && v2);
    EXPECT_EQ(pool->next, nullptr);  // the pool follows its LVs
    // The map says "@storage_pool", but the record refers to the pool by its own path.
    EXPECT_STREQ(pool->szReference, "/dev/vg1");
    EXPECT_EQ(pool->ullSize, 9000u);
    EXPECT_EQ(pool->deviceType, SPACE_DEVICE_VHR);
    EXPECT_EQ(pool->redundancy, 1);
    EXPECT_EQ(pool->containerType, SPACE_CONTAINER_INTERNAL);
    EXPECT_EQ(pool->state, SPACE_STATE_READY);
    EXPECT_EQ(pool->step, -1);

    EXPECT_EQ(v1->type, SPACE_TYPE_VOLUME);
    EXPECT_STREQ(v1->szReference, "/volume1");
    EXPECT_STREQ(v1->szDevice, "/dev/vg1");
    EXPECT_EQ(v1->ullSize, 1000u);
    EXPECT_EQ(v2->ullSize, 2000u);
    EXPECT_EQ(v1->deviceType, SPACE_DEVICE_VHR);
    EXPECT_EQ(v1->redundancy, 1);
    EXPECT_EQ(v1->containerType, SPACE_CONTAINER_INTERNAL);

    // The pointers themselves are compared: LV records of one pool share a single VG and a single
    // array list instead of holding equal copies.
    ASSERT_EQ(v1->pVG, v2->pVG);
    ASSERT_EQ(v1->pRaidList, v2->pRaidList);
    // The count covers the records in this list, not the LVs in the map. With the LUN filtered out
    // it is 2, while the listing by device below has all three LV records and gives 3. Freeing
    // relies on these counts, since each sharing record gives up its hold in turn.
    EXPECT_EQ(v1->pVG->refCount, 2u);
    EXPECT_EQ(v1->pRaidList->holders, 2);
    // The pool record has a VG and an array list of its own, so they are not tied to the lifetime
    // of the LV records.
    EXPECT_NE(pool->pVG, v1->pVG);
    EXPECT_EQ(pool->pVG->refCount, 1u);
    EXPECT_NE(pool->pRaidList, v1->pRaidList);
    EXPECT_STREQ(v1->pRaidList->pInfo->szUUID, "uuid-md3");  // the map's UUID is kept
    space_info_free(list);

    // The VG path as device finds the LV records, never the pool.
    SPACE_FILTER byDevice{};
    byDevice.szDevice = "/dev/vg1";
    ASSERT_EQ(Enum(byDevice, &list), 3);
    by = ByPath(list);
    // Uses count because [] would add the missing path to the map.
    EXPECT_EQ(by.count("/dev/vg1"), 0u);
    EXPECT_EQ(by["/dev/vg1/iscsi_0"]->type, SPACE_TYPE_ISCSI_LUN);
    EXPECT_EQ(by["/dev/vg1/iscsi_0"]->pVG->refCount, 3u);
    space_info_free(list);

    // A pool without its arrays is dropped with its LVs.
    RemoveTree("/sys/block/md3");
    unlink("/dev/md3");
    SPACE_FILTER all{};
    // Both the sysfs folder and the node are gone, so neither the pool nor its LVs are listed. A
    // plain volume is treated differently: in the large listing at the end, md16 and md17 lack one
    // of the two and are still listed, without array details.
    EXPECT_EQ(Enum(all, &list), 0);
}

TEST(SpaceEnum, DeviceTypeStatusAndProgressFromTheArrays)
{
    WritePortConfig();
    WriteArray(Clean(2, "sda3", "sdb3"));
    // 1 << 20 is 1048576 bytes. The space over md2 must report this node length as its size.
    ASSERT_EQ(truncate("/dev/md2", 1 << 20), 0);
    WriteArray(Clean(101, "sdc3", "sdd3"));
    WriteArray(Clean(102, "sde3", "sdf3"));
    WriteArray(Md(4, {{"sda4", "in_sync", "0"}}));                             // degraded
    // Both members are faulty and the array wants four disks, so it cannot run.
    WriteArray(Md(5, {{"sdb4", "faulty", "0"}, {"sdc4", "faulty", "1"}}, 4));  // crashed
    Array syncing = Clean(6, "sdg3", "sdh3");
    syncing.syncAction = "resync";
    syncing.syncCompleted = "100 / 1000";
    WriteArray(syncing);
    Array raid5 = Md(7, {{"sda6", "in_sync", "0"}, {"sdb6", "in_sync", "1"}, {"sdc6", "in_sync", "2"}}, 3, "raid5");
    raid5.syncAction = "recover";
    raid5.syncCompleted = "5 / 50";
    WriteArray(raid5);
    // An array may appear under several spaces here: md2 is in vg2 and is a volume of its own, and
    // md101 is in vg2 and vg3. Each space still has to get its own type and state.
    WriteMap(PoolSpace("/dev/vg2", {"/dev/md2", "/dev/md101"}, {}) +
             PoolSpace("/dev/vg3", {"/dev/md101", "/dev/md102"}, {}) +
             PoolSpace("/dev/vg4", {"/dev/md4", "/dev/md5"}, {}, "crashed") + MdSpace("/dev/md6", "@unused") +
             MdSpace("/dev/md7", "/volume7", "raid5") + MdSpace("/dev/md2", "/volume2"));

    SPACE_INFO *list = nullptr;
    SPACE_FILTER all{};
    ASSERT_EQ(Enum(all, &list), 6);
    auto by = ByPath(list);
    // The three pools differ in their arrays: md2 with md101 reads as mixed, md101 with md102 as
    // high, md4 with md5 as RAID. The status of vg4 is a union of bits, not just the worst one:
    // its arrays are degraded and crashed, and the map calls the VG itself crashed. Step is -1
    // when no sync runs, 12 for a resync and 13 for a recovery, and done and total are copied from
    // the sync counter.
    struct Case {
        const char *path;
        int deviceType, status, state, step;
        uint64_t done, total;
    } cases[] = {
        {"/dev/vg2", SPACE_DEVICE_MD_MIXED, 0, SPACE_STATE_READY, -1, 0, 0},
        {"/dev/vg3", SPACE_DEVICE_MD_HIGH, 0, SPACE_STATE_READY, -1, 0, 0},
        {"/dev/vg4", SPACE_DEVICE_RAID, 0x1 | 0x2 | 0x4, SPACE_STATE_READY, -1, 0, 0},
        {"/dev/md6", SPACE_DEVICE_RAID, 0, SPACE_STATE_SYNCING, 12, 100, 1000},
        {"/dev/md7", SPACE_DEVICE_RAID, 0, SPACE_STATE_SYNCING, 13, 5, 50},
        {"/dev/md2", SPACE_DEVICE_RAID, 0, SPACE_STATE_READY, -1, 0, 0},
    };
    for (const Case &c : cases) {
        SPACE_INFO *s = by[c.path];
        ASSERT_NE(s, nullptr) << c.path;
        EXPECT_EQ(s->deviceType, c.deviceType) << c.path;
        EXPECT_EQ(s->status, c.status) << c.path;
        EXPECT_EQ(s->state, c.state) << c.path;
        EXPECT_EQ(s->step, c.step) << c.path;
        EXPECT_EQ(s->ullDone, c.done) << c.path;
        EXPECT_EQ(s->ullTotal, c.total) << c.path;
    }
    EXPECT_EQ(by["/dev/md2"]->ullSize, 1u << 20);
    EXPECT_TRUE(space_is_crashed(by["/dev/vg4"]));
    space_info_free(list);

    // The filter works on the refreshed records: a member disk, a state.
    SPACE_FILTER byDisk{};
    // The filter names a whole disk while the array holds the partition sdh3, so the match goes by
    // disk. The map does not list members, so this works only after the arrays have been read.
    byDisk.szDisk = "/dev/sdh";
    ASSERT_EQ(Enum(byDisk, &list), 1);
    EXPECT_STREQ(list->szPath, "/dev/md6");
    space_info_free(list);
    // space_info_get is called directly here, without the helper that clears the pointer.
    list = nullptr;
    EXPECT_EQ(space_info_get("/dev/md7", &list), 1);
    EXPECT_STREQ(list->szReference, "/volume7");
    space_info_free(list);
}

TEST(SpaceEnum, BuildingFilesJoinTheMap)
{
    WritePortConfig();
    WriteArray(Clean(2, "sda3", "sdb3"));
    WriteArray(Md(4, {{"sda4", "in_sync", "0"}}));  // degraded
    WriteMap(MdSpace("/dev/md2", "/volume1") + MdSpace("/dev/md4", "/volume4"));
    // A new volume being made at step 1 with a spare; the map's /volume1 at
    // step 3; /volume4 at step 2 with status 0.
    WriteBuildFile(1,
                   "path=/volume7\nspace_type=1\ndevice_type=2\nstep=1\nbuild_task=1\nis_add_spare=1\n"
                   "pool_path=/dev/md7\ndisks=sdc,sdd,sde\nraid_level=4\n");
    // The file and the map both name /volume1 and /dev/md2, so this build has to merge into the
    // mapped record instead of adding a second one.
    WriteBuildFile(2, "path=/volume1\nspace_type=1\ndevice_type=2\nstep=3\nbuild_task=1\npool_path=/dev/md2\n");
    WriteBuildFile(3,
                   "path=/volume4\nspace_type=1\ndevice_type=2\nstep=2\nbuild_task=9\npool_path=/dev/md4\n"
                   "building_devices=/dev/md4\n");

    SPACE_INFO *list = nullptr;
    SPACE_FILTER all{};
    // Two mapped spaces and three build files give 3 records: two files update what the map has,
    // and the one for /volume7 adds a new space.
    ASSERT_EQ(Enum(all, &list), 3);
    // Keyed by reference, since that is the path the build files give.
    std::map<std::string, SPACE_INFO *> by;
    for (SPACE_INFO *s = list; s; s = s->next) by[s->szReference] = s;

    SPACE_INFO *made = by["/volume7"];
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->state, SPACE_STATE_BUILDING);
    EXPECT_EQ(made->step, 1);
    EXPECT_EQ(made->pid, getpid());
    EXPECT_STREQ(made->szDevice, "/dev/md7");
    ASSERT_NE(made->pRaidList, nullptr);
    const RAID_INFO *raid = made->pRaidList->pInfo;
    // raid_level=4 in the file is the internal number of RAID 5, the same value that the large
    // listing prints as L4.
    EXPECT_EQ(raid->level, RAID_LEVEL_5);
    // Three disks are named, but one is set aside as a spare, so the array counts 2. The check
    // below shows that the spare is the last in the list, sde, and that the short names gain a
    // /dev/ prefix.
    EXPECT_EQ(raid->raidDisks, 2);
    std::vector<std::string> members;
    for (const RAID_DISK *d = raid->pDisks; d; d = d->next)
        members.push_back(std::string(d->szPath) + (d->state == RAID_DISK_SPARE ? " spare" : ""));
    // Sorted because the order in which the members are linked is not what is being tested. The "
    // spare" suffix keeps the role attached to its disk.
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::string>{"/dev/sdc", "/dev/sdd", "/dev/sde spare"}));

    SPACE_INFO *v1 = by["/volume1"];
    ASSERT_NE(v1, nullptr);
    EXPECT_STREQ(v1->szPath, "/dev/md2");
    EXPECT_EQ(v1->status, SPACE_STATUS_BUILDING);
    EXPECT_EQ(v1->state, SPACE_STATE_BUILDING);
    EXPECT_EQ(v1->step, 3);
    // A space at this step carries the building status, and that alone makes it count as crashed
    // although both members of md2 are in sync.
    EXPECT_TRUE(space_is_crashed(v1));

    SPACE_INFO *v4 = by["/volume4"];
    ASSERT_NE(v4, nullptr);
    EXPECT_EQ(v4->status, SPACE_STATUS_RAID_DEGRADED);  // a copied 0 keeps the space's own bits
    EXPECT_EQ(v4->state, SPACE_STATE_BUILDING);
    EXPECT_EQ(v4->step, 2);
    EXPECT_EQ(v4->buildTask, 9);
    EXPECT_EQ(v4->ullDone, 1u);
    space_info_free(list);

    // A build of a space the map lacks, at a step that names no new space,
    // is not listed.
    WriteBuildFile(4, "path=/volume8\nspace_type=1\ndevice_type=2\nstep=5\n");
    // Still the three records from before: the file for /volume8 is ignored without an error.
    EXPECT_EQ(Enum(all, &list), 3);
    space_info_free(list);
}

TEST(SpaceEnum, LayerDeviceFindsItsBaseSpace)
{
    WritePortConfig();
    WriteArray(Clean(2, "sda3", "sdb3"));
    WriteArray(Clean(3, "sdc3", "sdd3"));
    WriteMap(MdSpace("/dev/md2", "/volume1") + MdSpace("/dev/md3", "/volume2"));
    // The entry is keyed by the array's UUID as the map helper writes it and ties the cache device
    // to the base space /dev/md2. There is no entry for md3.
    WriteFile(VSPACE_LAYER_STATUS_FILE,
              "uuid-md2=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n");

    const char *layer = "/dev/mapper/cachedev_0";
    SPACE_FILTER filter{};
    filter.szPath = layer;
    SPACE_INFO *list = nullptr;
    // The search path appears nowhere in the map. It has to be translated to the base space
    // through the status file first.
    ASSERT_EQ(Enum(filter, &list), 1);
    // The record keeps the base path, and the layer device is reported separately as the top
    // device.
    EXPECT_STREQ(list->szPath, "/dev/md2");
    EXPECT_STREQ(list->szTopDevice, "/dev/mapper/cachedev_0");
    // The filter is the caller's and must come back untouched: the pointer is compared as well as
    // the text, so a replacement with equal or other content would show.
    EXPECT_EQ(filter.szPath, layer);
    EXPECT_STREQ(filter.szPath, "/dev/mapper/cachedev_0");
    space_info_free(list);

    SPACE_FILTER all{};
    ASSERT_EQ(Enum(all, &list), 2);
    auto by = ByPath(list);
    // Without an entry in the status file the top device is an empty string.
    EXPECT_STREQ(by["/dev/md3"]->szTopDevice, "");
    space_info_free(list);
}

TEST(SpaceEnum, ManyArraysListAsTheyAlwaysHave)
{
    // A box of many arrays in every state the records tell apart, each with
    // sizes of its own, so that nothing read for one array can pass for
    // another's: the whole listing, field by field, as this system has
    // always given it.
    WritePortConfig();
    // One row per array with a number below 100 becomes a space of its own; 101 to 103 serve only
    // as pool arrays. The rows cover missing, faulty, spare and error members as well as running
    // and idle syncs. The member order is part of the input, because the expected text shows
    // whether the listing follows the names or the order of creation.
    struct Kind {
        int num;
        std::string level;
        int raidDisks;
        std::vector<Member> members;  // in the order the folders are made
        std::string action, completed;
    };
    // clang-format off
    const Kind kinds[] = {
        {2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}, "idle", "none"},
        {3, "raid1", 2, {{"sdc3", "in_sync", "0"}, {"sdd3", "faulty", "1"}}, "idle", "none"},
        {4, "raid5", 3, {{"sde3", "in_sync", "0"}, {"sdf3", "in_sync", "1"}, {"sdg3", "in_sync", "2"},
                         {"sdh3", "spare", "none"}}, "recover", "0 / 400"},
        {5, "raid5", 3, {{"sdi3", "in_sync", "0"}}, "idle", "none"},
        {6, "raid1", 2, {{"sdj3", "in_sync", "0"}, {"sdk3", "spare", "1"}}, "idle", "none"},
        {7, "raid5", 3, {{"sdl3", "in_sync", "0"}, {"sdm3", "in_sync", "1"}, {"sdn3", "error", "2"}}, "idle", "none"},
        {8, "raid0", 2, {{"sdo3", "in_sync", "0"}, {"sdp3", "in_sync", "1"}}, "idle", "none"},
        {9, "linear", 1, {{"sdq3", "in_sync", "0"}}, "idle", "none"},
        {10, "raid1", 2, {{"sdr3", "in_sync", "0"}, {"sds3", "in_sync", "1"}}, "resync", "100 / 1000"},
        {11, "raid6", 4, {{"sda7", "in_sync", "0"}, {"sdb7", "in_sync", "1"}, {"sdc7", "in_sync", "2"},
                          {"sdd7", "in_sync", "3"}}, "check", "5 / 50"},
        // Members listed in name order, not in the order they were made.
        {13, "raid5", 3, {{"sdb10", "in_sync", "2"}, {"sda9", "in_sync", "1"}, {"sda10", "in_sync", "0"}}, "idle", "none"},
        {20, "raid10", 4, {{"sda8", "in_sync", "0"}, {"sdb8", "in_sync", "1"}, {"sdc8", "in_sync", "2"}}, "idle", "none"},
        {21, "raid10", 4, {{"sde8", "in_sync", "0"}, {"sdf8", "in_sync", "1"}}, "idle", "none"},
        {101, "raid1", 2, {{"sda5", "in_sync", "0"}, {"sdb5", "in_sync", "1"}}, "idle", "none"},
        {102, "raid1", 2, {{"sdc5", "in_sync", "0"}, {"sdd5", "in_sync", "1"}}, "idle", "none"},
        {103, "raid5", 3, {{"sde5", "in_sync", "0"}, {"sdf5", "in_sync", "1"}, {"sdg5", "in_sync", "2"}}, "idle", "none"},
    };
    // clang-format on
    std::string map;
    for (const Kind &k : kinds) {
        Array a = Md(k.num, k.members, k.raidDisks, k.level);
        a.syncAction = k.action;
        a.syncCompleted = k.completed;
        // The sizes depend on the number, so a mix-up between arrays shows. For md2 the member
        // size is 1002 KiB, printed as 1026048 bytes, and the array has 4004 sectors, printed as
        // 2050048. The RAID 0 and linear arrays print a member size of 0 although a value is
        // written for them as well.
        a.componentKiB = 1000 + static_cast<unsigned long long>(k.num);
        a.sizeSectors = 4000 + 2 * static_cast<unsigned long long>(k.num);
        // md20 and md21 are RAID 10 and differ from the rest in more than their members: one has
        // its degraded count set, the other is inactive. They print array status 2 and 4.
        if (k.num == 20) a.degraded = 1;
        if (k.num == 21) a.arrayState = "inactive";
        WriteArray(a);
        const std::string md = "/dev/md" + std::to_string(k.num);
        // The node length is a third size, separate from the two in sysfs. It becomes the size of
        // the space: 8192 for md2.
        ASSERT_EQ(truncate(md.c_str(), 4096 * k.num), 0);
        // Multiples of 3 become unused arrays and the others volumes, so md3, md6, md9 and md21
        // print "@unused".
        if (k.num < 100) map += MdSpace(md, k.num % 3 ? "/volume" + std::to_string(k.num) : "@unused", k.level);
    }
    // An array of 8 TiB with members beyond the 32-bit size field, one of
    // the old superblock, one whose member lost its state file.
    Array big = Clean(12, "sdt3", "sdu3");
    // 0xFFFFFFFF / 512 is 8388607 in whole numbers. Times 2048 that is 17179867136 sectors, or
    // 8796091973632 bytes as expected below. The member size is 3000000000 KiB, so either value
    // would be cut if it passed through 32 bits.
    big.sizeSectors = 0xFFFFFFFFull / 512 * 2048;
    big.componentKiB = 3000000000ull;
    WriteArray(big);
    Array old = Clean(14, "sdv3", "sdw3");
    old.metadata = "0.90";
    old.componentKiB = 777;
    WriteArray(old);
    WriteArray(Clean(15, "sdx3", "sdy3"));
    // The member folder stays but its state cannot be read, so sdy3 is missing from the expected
    // members and md15 counts as degraded with 1 of 2 active.
    unlink("/sys/block/md15/md/dev-sdy3/state");
    // One whose node is gone, one with a node but no sysfs folder, and one
    // whose node is a link to another array's node (whose folder then
    // answers for the array, its member folders still its own).
    WriteArray(Clean(16, "sda11", "sdb11"));
    // md16 keeps its sysfs folder but has no node: it prints size 0 and no array line. md17 is the
    // reverse case and prints the length of its node, 3000, also without an array line.
    unlink("/dev/md16");
    WriteFile("/dev/md17", std::string(3000, 'x'));
    WriteArray(Clean(18, "sdc11", "sdd11"));
    Array other = Md(19, {{"sde11", "in_sync", "0"}, {"sdf11", "faulty", "1"}}, 2, "raid1");
    // 9999 sectors are 5119488 bytes. That figure must appear under md18, which shows that the
    // link was followed. The active count of 1 comes from md19 too, while the two members listed
    // are those of md18.
    other.sizeSectors = 9999;
    WriteArray(other);
    // WriteArray has already made a node for md18, and symlink fails on an existing path.
    unlink("/dev/md18");
    ASSERT_EQ(symlink("/dev/md19", "/dev/md18"), 0);
    // md18 is left out because it is a link to md19, so its space prints 19000.
    for (int n : {12, 14, 15, 19}) ASSERT_EQ(truncate(("/dev/md" + std::to_string(n)).c_str(), 1000 * n), 0);
    // md19 gets no space of its own; it is there only as the target of the link.
    for (int n : {12, 14, 15, 16, 17, 18}) map += MdSpace("/dev/md" + std::to_string(n), "/volume" + std::to_string(n));
    // Arrays under pools: a mixed one, a VHR one with LVs.
    map += PoolSpace("/dev/vg1", {"/dev/md2", "/dev/md101"}, {}) +
           PoolSpace("/dev/vg2", {"/dev/md102", "/dev/md103"},
                     {{"volume_1", "/volume31", "volume"}, {"iscsi_0", "/iscsi/lun0", "iscsitrg"}});
    WriteFile("/dev/mapper/vg2-volume_1", std::string(1500, 'x'));
    WriteFile("/dev/mapper/vg2-iscsi_0", std::string(2500, 'x'));
    WriteMap(map);

    SPACE_FILTER all{};
    SPACE_INFO *list = nullptr;
    // 13 single arrays from the table, 6 special ones, the pool vg1, and for vg2 two LV records
    // and the pool itself: 13 + 6 + 1 + 3 = 23.
    ASSERT_EQ(Enum(all, &list), 23);
    const std::string got = Render(list);
    space_info_free(list);
    // The order is part of the contract: spaces follow the map, with LV records ahead of their
    // pool. Members print in descending name order, so for md13 sdb10 comes before sda9 and sda10.
    // Under the LV records of vg2 the same members run the other way, sdc5 before sdd5, while the
    // pool's own copy has sdd5 first. A change that reorders any of these lists fails here even if
    // all values are right.
    EXPECT_EQ(got, R"(/dev/md2 /volume2 /dev/md2 t1 d2 s0 1/-1 8192 0/0 r0 c2
  /dev/md2 md2 uuid-md2 L2 1.2 2/2/0 s1 2050048 1026048 0:0/0
    /dev/sdb3:1:1 /dev/sda3:1:0
/dev/md3 @unused /dev/md3 t16 d2 s2 1/-1 12288 0/0 r0 c2
  /dev/md3 md3 uuid-md3 L2 1.2 2/1/0 s2 2051072 1027072 0:0/0
    /dev/sdd3:2:1 /dev/sdc3:1:0
/dev/md4 /volume4 /dev/md4 t1 d2 s0 2/13 16384 0/400 r0 c2
  /dev/md4 md4 uuid-md4 L4 1.2 3/3/1 s1 2052096 1028096 2:0/400
    /dev/sdh3:16:-1 /dev/sdg3:1:2 /dev/sdf3:1:1 /dev/sde3:1:0
/dev/md5 /volume5 /dev/md5 t1 d2 s1 1/-1 20480 0/0 r0 c2
  /dev/md5 md5 uuid-md5 L4 1.2 3/1/0 s4 2053120 1029120 0:0/0
    /dev/sdi3:1:0
/dev/md6 @unused /dev/md6 t16 d2 s2 1/-1 24576 0/0 r0 c2
  /dev/md6 md6 uuid-md6 L2 1.2 2/1/1 s2 2054144 1030144 0:0/0
    /dev/sdk3:8:1 /dev/sdj3:1:0
/dev/md7 /volume7 /dev/md7 t1 d2 s1 1/-1 28672 0/0 r0 c2
  /dev/md7 md7 uuid-md7 L4 1.2 3/2/0 s4 2055168 1031168 0:0/0
    /dev/sdn3:4:2 /dev/sdm3:1:1 /dev/sdl3:1:0
/dev/md8 /volume8 /dev/md8 t1 d2 s0 1/-1 32768 0/0 r0 c2
  /dev/md8 md8 uuid-md8 L1 1.2 2/2/0 s1 2056192 0 0:0/0
    /dev/sdp3:1:1 /dev/sdo3:1:0
/dev/md9 @unused /dev/md9 t16 d2 s0 1/-1 36864 0/0 r0 c0
  /dev/md9 md9 uuid-md9 L32 1.2 1/1/0 s1 2057216 0 0:0/0
    /dev/sdq3:1:0
/dev/md10 /volume10 /dev/md10 t1 d2 s0 2/12 40960 100/1000 r0 c2
  /dev/md10 md10 uuid-md10 L2 1.2 2/2/0 s1 2058240 1034240 1:100/1000
    /dev/sds3:1:1 /dev/sdr3:1:0
/dev/md11 /volume11 /dev/md11 t1 d2 s0 2/13 45056 5/50 r0 c2
  /dev/md11 md11 uuid-md11 L8 1.2 4/4/0 s1 2059264 1035264 1:5/50
    /dev/sdd7:1:3 /dev/sdc7:1:2 /dev/sdb7:1:1 /dev/sda7:1:0
/dev/md13 /volume13 /dev/md13 t1 d2 s0 1/-1 53248 0/0 r0 c2
  /dev/md13 md13 uuid-md13 L4 1.2 3/3/0 s1 2061312 1037312 0:0/0
    /dev/sdb10:1:2 /dev/sda9:1:1 /dev/sda10:1:0
/dev/md20 /volume20 /dev/md20 t1 d2 s2 1/-1 81920 0/0 r0 c2
  /dev/md20 md20 uuid-md20 L16 1.2 4/3/0 s2 2068480 1044480 0:0/0
    /dev/sdc8:1:2 /dev/sdb8:1:1 /dev/sda8:1:0
/dev/md21 @unused /dev/md21 t16 d2 s1 1/-1 86016 0/0 r0 c2
  /dev/md21 md21 uuid-md21 L16 1.2 4/2/0 s4 2069504 1045504 0:0/0
    /dev/sdf8:1:1 /dev/sde8:1:0
/dev/md12 /volume12 /dev/md12 t1 d2 s0 1/-1 12000 0/0 r0 c2
  /dev/md12 md12 uuid-md12 L2 1.2 2/2/0 s1 8796091973632 3072000000000 0:0/0
    /dev/sdu3:1:1 /dev/sdt3:1:0
/dev/md14 /volume14 /dev/md14 t1 d2 s0 1/-1 14000 0/0 r0 c2
  /dev/md14 md14 uuid-md14 L2 0.90 2/2/0 s1 1048576 795648 0:0/0
    /dev/sdw3:1:1 /dev/sdv3:1:0
/dev/md15 /volume15 /dev/md15 t1 d2 s2 1/-1 15000 0/0 r0 c2
  /dev/md15 md15 uuid-md15 L2 1.2 2/1/0 s2 1048576 1048576 0:0/0
    /dev/sdx3:1:0
/dev/md16 /volume16 /dev/md16 t1 d2 s0 1/-1 0 0/0 r0 c0
/dev/md17 /volume17 /dev/md17 t1 d2 s0 1/-1 3000 0/0 r0 c0
/dev/md18 /volume18 /dev/md18 t1 d2 s0 1/-1 19000 0/0 r0 c2
  /dev/md18 md18 uuid-md18 L2 1.2 2/1/0 s1 5119488 1048576 0:0/0
    /dev/sdd11:1:1 /dev/sdc11:1:0
/dev/vg1 /dev/vg1 /dev/vg1 t4 d5 s0 1/-1 9000 0/0 r0 c2
  /dev/md2 md2 uuid-md2 L2 1.2 2/2/0 s1 2050048 1026048 0:0/0
    /dev/sdb3:1:1 /dev/sda3:1:0
  /dev/md101 md101 uuid-md101 L2 1.2 2/2/0 s1 2151424 1127424 0:0/0
    /dev/sdb5:1:1 /dev/sda5:1:0
  /dev/vg1 9000 n1
/dev/vg2/volume_1 /volume31 /dev/vg2 t1 d4 s0 1/-1 1500 0/0 r0 c2
  /dev/md102 md102 uuid-md102 L2 1.2 2/2/0 s1 2152448 1128448 0:0/0
    /dev/sdc5:1:0 /dev/sdd5:1:1
  /dev/md103 md103 uuid-md103 L4 1.2 3/3/0 s1 2153472 1129472 0:0/0
    /dev/sde5:1:0 /dev/sdf5:1:1 /dev/sdg5:1:2
  /dev/vg2 9000 n1 /dev/vg2/volume_1=1500 /dev/vg2/iscsi_0=2500
/dev/vg2/iscsi_0 /iscsi/lun0 /dev/vg2 t2 d4 s0 1/-1 2500 0/0 r0 c2
  /dev/md102 md102 uuid-md102 L2 1.2 2/2/0 s1 2152448 1128448 0:0/0
    /dev/sdc5:1:0 /dev/sdd5:1:1
  /dev/md103 md103 uuid-md103 L4 1.2 3/3/0 s1 2153472 1129472 0:0/0
    /dev/sde5:1:0 /dev/sdf5:1:1 /dev/sdg5:1:2
  /dev/vg2 9000 n1 /dev/vg2/volume_1=1500 /dev/vg2/iscsi_0=2500
/dev/vg2 /dev/vg2 /dev/vg2 t4 d4 s0 1/-1 9000 0/0 r0 c2
  /dev/md102 md102 uuid-md102 L2 1.2 2/2/0 s1 2152448 1128448 0:0/0
    /dev/sdd5:1:1 /dev/sdc5:1:0
  /dev/md103 md103 uuid-md103 L4 1.2 3/3/0 s1 2153472 1129472 0:0/0
    /dev/sdg5:1:2 /dev/sdf5:1:1 /dev/sde5:1:0
  /dev/vg2 9000 n1 /dev/vg2/volume_1=1500 /dev/vg2/iscsi_0=2500
)");
}
