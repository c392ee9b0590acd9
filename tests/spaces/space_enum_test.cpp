// The space enumeration on fixture boxes: a space map, building files, md
// arrays in sysfs, LV devices as regular files and the layer status file.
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

const char *kMap = "/tmp/space/space_mapping.xml";

void WritePortConfig()
{
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x30000\"\n");
}

std::string RaidTag(const std::string &md, const std::string &level = "raid1")
{
    return "<raid path=\"" + md + "\" uuid=\"uuid-" + md.substr(5) + "\" level=\"" + level +
           "\" version=\"1.2\">\n</raid>\n";
}

// A space over one array (a volume, an SSD cache or an unused array).
std::string MdSpace(const std::string &md, const std::string &reference, const std::string &level = "raid1")
{
    std::string ref;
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
        const std::string tag =
            "<" + lv[2] + " path=\"" + lv[1] + "\" dev_path=\"" + vg + "/" + lv[0] + "\">\n</" + lv[2] + ">\n";
        (lv[2] == "volume" ? volumes : luns) += tag;
    }
    return "<space path=\"" + vg + "\" reference=\"@storage_pool\" >\n<device>\n<lvm path=\"" + vg + "\" uuid=\"vg-" +
           vg.substr(5) + "\" designed_pv_counts=\"" + std::to_string(mds.size()) + "\" status=\"" + status +
           "\" total_size=\"9000\" free_size=\"100\" pe_size=\"4\">\n<raids>\n" + raids +
           "</raids>\n</lvm>\n</device>\n<reference>\n<volumes>\n" + volumes + "</volumes>\n<iscsitrgs>\n" + luns +
           "</iscsitrgs>\n</reference>\n</space>\n";
}

void WriteMap(const std::string &spaces)
{
    WriteFile(kMap, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n" + spaces + "</spaces>\n");
}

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

std::map<std::string, SPACE_INFO *> ByPath(SPACE_INFO *list)
{
    std::map<std::string, SPACE_INFO *> out;
    for (SPACE_INFO *s = list; s; s = s->next) out[s->szPath] = s;
    return out;
}

int Enum(const SPACE_FILTER &filter, SPACE_INFO **list)
{
    *list = nullptr;
    return space_info_enum(&filter, list);
}

void WriteBuildFile(int num, const std::string &text)
{
    WriteFile("/tmp/space/space_building_" + std::to_string(getpid()) + "_" + std::to_string(num),
              "pid=" + std::to_string(getpid()) + "\n" + text);
}

}  // namespace

TEST(SpaceEnum, NothingGivesNoSpaces)
{
    SPACE_FILTER filter{};
    SPACE_INFO *list = nullptr;
    EXPECT_EQ(space_info_enum(&filter, &list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(space_info_enum_by_type(SPACE_TYPE_VOLUME, &list), 0);
    EXPECT_EQ(space_info_get("/dev/md2", &list), 0);

    EXPECT_EQ(space_info_enum(nullptr, &list), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    SPACE_INFO *busy = space_info_alloc();
    EXPECT_EQ(space_info_enum(&filter, &busy), -1);
    EXPECT_EQ(space_info_get("/dev/md2", &busy), -1);
    space_info_free(busy);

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
    WriteFile("/dev/mapper/vg1-volume_1", std::string(1000, 'x'));
    WriteFile("/dev/mapper/vg1-volume_2", std::string(2000, 'x'));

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

    ASSERT_EQ(v1->pVG, v2->pVG);
    ASSERT_EQ(v1->pRaidList, v2->pRaidList);
    EXPECT_EQ(v1->pVG->refCount, 2u);
    EXPECT_EQ(v1->pRaidList->holders, 2);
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
    EXPECT_EQ(by.count("/dev/vg1"), 0u);
    EXPECT_EQ(by["/dev/vg1/iscsi_0"]->type, SPACE_TYPE_ISCSI_LUN);
    EXPECT_EQ(by["/dev/vg1/iscsi_0"]->pVG->refCount, 3u);
    space_info_free(list);

    // A pool without its arrays is dropped with its LVs.
    RemoveTree("/sys/block/md3");
    unlink("/dev/md3");
    SPACE_FILTER all{};
    EXPECT_EQ(Enum(all, &list), 0);
}

TEST(SpaceEnum, DeviceTypeStatusAndProgressFromTheArrays)
{
    WritePortConfig();
    WriteArray(Clean(2, "sda3", "sdb3"));
    ASSERT_EQ(truncate("/dev/md2", 1 << 20), 0);
    WriteArray(Clean(101, "sdc3", "sdd3"));
    WriteArray(Clean(102, "sde3", "sdf3"));
    WriteArray(Md(4, {{"sda4", "in_sync", "0"}}));                             // degraded
    WriteArray(Md(5, {{"sdb4", "faulty", "0"}, {"sdc4", "faulty", "1"}}, 4));  // crashed
    Array syncing = Clean(6, "sdg3", "sdh3");
    syncing.syncAction = "resync";
    syncing.syncCompleted = "100 / 1000";
    WriteArray(syncing);
    Array raid5 = Md(7, {{"sda6", "in_sync", "0"}, {"sdb6", "in_sync", "1"}, {"sdc6", "in_sync", "2"}}, 3, "raid5");
    raid5.syncAction = "recover";
    raid5.syncCompleted = "5 / 50";
    WriteArray(raid5);
    WriteMap(PoolSpace("/dev/vg2", {"/dev/md2", "/dev/md101"}, {}) +
             PoolSpace("/dev/vg3", {"/dev/md101", "/dev/md102"}, {}) +
             PoolSpace("/dev/vg4", {"/dev/md4", "/dev/md5"}, {}, "crashed") + MdSpace("/dev/md6", "@unused") +
             MdSpace("/dev/md7", "/volume7", "raid5") + MdSpace("/dev/md2", "/volume2"));

    SPACE_INFO *list = nullptr;
    SPACE_FILTER all{};
    ASSERT_EQ(Enum(all, &list), 6);
    auto by = ByPath(list);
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
    byDisk.szDisk = "/dev/sdh";
    ASSERT_EQ(Enum(byDisk, &list), 1);
    EXPECT_STREQ(list->szPath, "/dev/md6");
    space_info_free(list);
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
    WriteBuildFile(2, "path=/volume1\nspace_type=1\ndevice_type=2\nstep=3\nbuild_task=1\npool_path=/dev/md2\n");
    WriteBuildFile(3,
                   "path=/volume4\nspace_type=1\ndevice_type=2\nstep=2\nbuild_task=9\npool_path=/dev/md4\n"
                   "building_devices=/dev/md4\n");

    SPACE_INFO *list = nullptr;
    SPACE_FILTER all{};
    ASSERT_EQ(Enum(all, &list), 3);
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
    EXPECT_EQ(raid->level, RAID_LEVEL_5);
    EXPECT_EQ(raid->raidDisks, 2);
    std::vector<std::string> members;
    for (const RAID_DISK *d = raid->pDisks; d; d = d->next)
        members.push_back(std::string(d->szPath) + (d->state == RAID_DISK_SPARE ? " spare" : ""));
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::string>{"/dev/sdc", "/dev/sdd", "/dev/sde spare"}));

    SPACE_INFO *v1 = by["/volume1"];
    ASSERT_NE(v1, nullptr);
    EXPECT_STREQ(v1->szPath, "/dev/md2");
    EXPECT_EQ(v1->status, SPACE_STATUS_BUILDING);
    EXPECT_EQ(v1->state, SPACE_STATE_BUILDING);
    EXPECT_EQ(v1->step, 3);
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
    EXPECT_EQ(Enum(all, &list), 3);
    space_info_free(list);
}

TEST(SpaceEnum, LayerDeviceFindsItsBaseSpace)
{
    WritePortConfig();
    WriteArray(Clean(2, "sda3", "sdb3"));
    WriteArray(Clean(3, "sdc3", "sdd3"));
    WriteMap(MdSpace("/dev/md2", "/volume1") + MdSpace("/dev/md3", "/volume2"));
    WriteFile(VSPACE_LAYER_STATUS_FILE,
              "uuid-md2=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n");

    const char *layer = "/dev/mapper/cachedev_0";
    SPACE_FILTER filter{};
    filter.szPath = layer;
    SPACE_INFO *list = nullptr;
    ASSERT_EQ(Enum(filter, &list), 1);
    EXPECT_STREQ(list->szPath, "/dev/md2");
    EXPECT_STREQ(list->szTopDevice, "/dev/mapper/cachedev_0");
    EXPECT_EQ(filter.szPath, layer);
    EXPECT_STREQ(filter.szPath, "/dev/mapper/cachedev_0");
    space_info_free(list);

    SPACE_FILTER all{};
    ASSERT_EQ(Enum(all, &list), 2);
    auto by = ByPath(list);
    EXPECT_STREQ(by["/dev/md3"]->szTopDevice, "");
    space_info_free(list);
}
