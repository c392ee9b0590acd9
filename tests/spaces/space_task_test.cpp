// Storage task rules: which task an array and a space allow with which
// disk counts and sizes, and the checks of the disks chosen for a task
// (sparse images at /dev/sdX stand for the disks).
#include <string.h>

#include <string>
#include <vector>

#include "../devices/disk_fixtures.h"
#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_space_task.h"
#include "vlibc_error.h"

using space_fixtures::RaidList;
using space_fixtures::Space;

namespace {

const uint64_t M = 1ull << 20;  // member size of the arrays below

// The description of an array from which MakeRaid builds the real structure. The defaults give a
// healthy RAID 5 of three, so a row states only what differs, and being a plain value it can be
// copied into the case tables.
struct RaidSpec {
    int level = RAID_LEVEL_5;
    int status = RAID_STATUS_NORMAL;
    int devices = 3;
    // One entry for each listed member. Fewer entries than devices describe an array with members
    // missing; more describe one that also lists spares.
    std::vector<int> states = {RAID_DISK_IN_SYNC, RAID_DISK_IN_SYNC, RAID_DISK_IN_SYNC};
    // Sets only the spare counter of the array. It is independent of spare entries in states, so a
    // test can set either without the other.
    int spares = 0;
    unsigned sync = 0;
    const char *path = "/dev/md2";
};

// Builds an array that the caller must free with raid_info_free or hand over to a space.
RAID_INFO *MakeRaid(const RaidSpec &s)
{
    std::vector<std::string> members;
    // Members are named from sdb3 upwards: three states give sdb3, sdc3 and sdd3.
    for (size_t i = 0; i < s.states.size(); ++i) members.push_back("/dev/sd" + std::string(1, char('b' + i)) + "3");
    RAID_INFO *r = space_fixtures::Raid(s.path, s.level, members);
    int i = 0;
    // The states are assigned by position, which relies on the list holding one disk for each
    // member in the order given.
    for (RAID_DISK *d = r->pDisks; d; d = d->next) d->state = s.states[i++];
    r->status = s.status;
    r->raidDisks = s.devices;
    r->activeDisks = 0;
    // The active count follows from the states and cannot contradict them: {S, S, S, F} on four
    // devices gives 3 active and so one missing.
    for (int st : s.states) r->activeDisks += (st & RAID_DISK_IN_SYNC) ? 1 : 0;
    r->spareDisks = s.spares;
    r->sync.state = s.sync;
    // RAID 0 and linear arrays get member size 0, which is why the rows for them expect a minimum
    // disk size of 0.
    r->ullMemberSize = (s.level == RAID_LEVEL_0 || s.level == RAID_LEVEL_LINEAR) ? 0 : M;
    return r;
}

RaidSpec R(int level, int devices, std::vector<int> states = {}, int status = RAID_STATUS_NORMAL)
{
    RaidSpec s;
    s.level = level;
    s.devices = devices;
    // Empty states mean that all devices are in sync, so an array without any member cannot be
    // described this way. A missing member is given by a shorter list, as in R(RAID_LEVEL_5, 3,
    // {S, S}).
    s.states = states.empty() ? std::vector<int>(static_cast<size_t>(devices), RAID_DISK_IN_SYNC) : states;
    s.status = status;
    return s;
}

SzList *List(const std::vector<std::string> &items)
{
    // The caller owns the list and frees it; the checks that take it leave it in place.
    SzList *l = VLIBCSzListAlloc(512);
    for (const auto &i : items) VLIBCSzListPush(&l, i.c_str());
    return l;
}

const int S = RAID_DISK_IN_SYNC, F = RAID_DISK_FAULTY;

}  // namespace

TEST(SpaceRaidLimit, LevelTable)
{
    // Levels are single bits here, so 0x3 and 33, which have two bits set, get the same answer as
    // an unknown level: no upper limit (-1) and a minimum of 0. Only level 0x2 has an upper limit.
    const struct {
        int level, max, min;
    } cases[] = {{0x1, -1, 2},  {0x2, 4, 1},  {0x4, -1, 3}, {0x8, -1, 4}, {0x10, -1, 4}, {0x20, -1, 2},
                 {0x40, -1, 0}, {0x3, -1, 0}, {0, -1, 0},   {33, -1, 0},  {-1, -1, 0}};
    for (const auto &c : cases) {
        // The third field is filled with 77 to prove that the call leaves the minimum disk size as
        // the caller set it.
        SPACE_DISK_LIMIT l{7, 7, 77};
        space_raid_disk_limit_get(c.level, &l);
        EXPECT_EQ(l.maxDisks, c.max) << c.level;
        EXPECT_EQ(l.minDisks, c.min) << c.level;
        EXPECT_EQ(l.ullMinDiskSize, 77u) << c.level;
    }
    // A null limit must simply be tolerated; there is no result to compare.
    space_raid_disk_limit_get(0x8, nullptr);
}

TEST(SpaceRaidCanDo, RuleTable)
{
    // This value in the limits marks a refusal made before any limit was written. A refusal with
    // limits 0, 0 and a size comes later, from the rule for the level or the disk count.
    const int untouched = 77;
    // Apart from the running sync this is the same array as in the "expand raid5" row, which is
    // allowed. The refusal can therefore only come from the sync state.
    RaidSpec resync = R(RAID_LEVEL_5, 3);
    resync.sync = 1;
    // This array lists a spare disk but keeps its spare counter at 0, while r5spareCount has the
    // counter at 1 and no spare in its list. Together they show that task 9 looks at the disk list
    // and task 11 at the counter.
    RaidSpec spareFree = R(RAID_LEVEL_5, 3, {S, S, S, RAID_DISK_SPARE});
    RaidSpec r5spareCount = R(RAID_LEVEL_5, 3);
    r5spareCount.spares = 1;
    // The limits count disks to add, not the final size. A RAID 6 of five with three in sync can
    // take 1 to 2 disks. A mirror becoming a RAID 5 needs three in total, so one disk needs 2
    // more, two need 1 and three need 0. The "up to four" task leaves 4 - 2 = 2 for a mirror of
    // two. The value 9999 stands in rows without a real upper bound.
    const struct {
        const char *name;
        int task;
        RaidSpec raid;
        int allowed, max, min;
        uint64_t size;
    } cases[] = {
        {"resyncing", 5, resync, 0, untouched, untouched, untouched},
        {"member in error", 4, R(RAID_LEVEL_5, 3, {S, RAID_DISK_ERROR, S}, RAID_STATUS_DEGRADED), 0, untouched,
         untouched, untouched},
        {"spare holding a slot", 6, R(RAID_LEVEL_1, 2, {S, S, RAID_DISK_SPARE_SLOT}), 0, untouched, untouched,
         untouched},
        {"degraded, not a repair", 5, R(RAID_LEVEL_5, 4, {S, S, S, F}, RAID_STATUS_DEGRADED), 0, untouched, untouched,
         untouched},
        {"repair degraded", 4, R(RAID_LEVEL_5, 4, {S, S, S, F}, RAID_STATUS_DEGRADED), 1, 1, 1, M},
        {"repair degraded, two gone", 4, R(RAID_LEVEL_6, 5, {S, S, S}, RAID_STATUS_DEGRADED), 1, 2, 1, M},
        {"repair, nothing missing", 4, R(RAID_LEVEL_5, 3, {}, RAID_STATUS_DEGRADED), 0, 0, 0, M},
        {"repair healthy", 4, R(RAID_LEVEL_5, 3), 0, 0, 0, M},
        {"expand raid5", 5, R(RAID_LEVEL_5, 3), 1, 9999, 1, M},
        {"expand linear", 5, R(RAID_LEVEL_LINEAR, 2), 1, 9999, 1, 0},
        {"expand raid1", 5, R(RAID_LEVEL_1, 2), 0, 0, 0, M},
        {"no disk raid1", 6, R(RAID_LEVEL_1, 2), 1, 0, 0, M},
        {"no disk raid10", 6, R(RAID_LEVEL_10, 4), 0, 0, 0, M},
        {"basic to raid1", 7, R(RAID_LEVEL_1, 1), 1, 3, 1, M},
        {"basic to raid1 of two", 7, R(RAID_LEVEL_1, 2), 0, 0, 0, M},
        {"raid1 to raid5, two disks", 8, R(RAID_LEVEL_1, 2), 1, 9999, 1, M},
        {"raid1 to raid5, one disk", 8, R(RAID_LEVEL_1, 1), 1, 9999, 2, M},
        {"raid1 to raid5, three disks", 8, R(RAID_LEVEL_1, 3), 1, 9999, 0, M},
        {"raid5 to raid5", 8, R(RAID_LEVEL_5, 3), 0, 0, 0, M},
        {"task 9 needs a disk", 9, R(RAID_LEVEL_5, 3), 1, 9999, 1, M},
        {"task 9 with a free spare", 9, spareFree, 1, 9999, 0, M},
        {"task 9 on raid6", 9, R(RAID_LEVEL_6, 4), 0, 0, 0, M},
        {"up to four of two", 10, R(RAID_LEVEL_1, 2), 1, 2, 1, M},
        {"up to four of four", 10, R(RAID_LEVEL_1, 4), 0, 0, 0, M},
        {"up to four of one", 10, R(RAID_LEVEL_1, 1), 0, 0, 0, M},
        {"task 11 raid1 of three", 11, R(RAID_LEVEL_1, 3), 1, 9999, 1, M},
        {"task 11 raid1 of four", 11, R(RAID_LEVEL_1, 4), 1, 9999, 0, M},
        {"task 11 raid5", 11, R(RAID_LEVEL_5, 3), 1, 1, 1, M},
        {"task 11 raid5 with spares", 11, r5spareCount, 0, 0, 0, M},
        {"task 21 raid6", 21, R(RAID_LEVEL_6, 4), 1, 0, 0, M},
        {"task 21 raid1", 21, R(RAID_LEVEL_1, 2), 0, 0, 0, M},
        {"unknown task", 99, R(RAID_LEVEL_5, 3), 0, untouched, untouched, untouched},
    };
    for (const auto &c : cases) {
        RAID_INFO *r = MakeRaid(c.raid);
        SPACE_DISK_LIMIT l{untouched, untouched, untouched};
        EXPECT_EQ(space_is_raid_can_do(c.task, r, &l), c.allowed) << c.name;
        EXPECT_EQ(l.maxDisks, c.max) << c.name;
        EXPECT_EQ(l.minDisks, c.min) << c.name;
        EXPECT_EQ(l.ullMinDiskSize, c.size) << c.name;
        // The limit is optional, and leaving it out must not change the answer.
        EXPECT_EQ(space_is_raid_can_do(c.task, r, nullptr), c.allowed) << c.name;
        raid_info_free(r);
    }
    // A null array is answered with 0, a plain refusal, whereas space_can_do answers a null space
    // with -1.
    EXPECT_EQ(space_is_raid_can_do(4, nullptr, nullptr), 0);
}

TEST(SpaceCanDo, ByDeviceType)
{
    struct Case {
        const char *name;
        int deviceType;
        int status;
        // Specs rather than built arrays, so each case gets fresh ones. An array's path matters
        // here too, since its number decides on which side of 100 it falls.
        std::vector<RaidSpec> raids;
        int task;
        int allowed, max, min;
    };
    // The rule table refuses to expand a RAID 1. In the rows that expand md101 together with a
    // RAID 5, the permission therefore rests on the RAID 5.
    RaidSpec md101 = R(RAID_LEVEL_1, 2);
    md101.path = "/dev/md101";
    // Two devices with one present, so one is missing. Together with deg5, also short of one, the
    // "both sides repair" row expects the maxima added up to 2 while the minimum stays 1:
    // repairing a single array is enough.
    RaidSpec md101deg = R(RAID_LEVEL_1, 2, {S}, RAID_STATUS_DEGRADED);
    md101deg.path = "/dev/md101";
    RaidSpec md3 = R(RAID_LEVEL_5, 3);
    md3.path = "/dev/md3";
    const RaidSpec deg5 = R(RAID_LEVEL_5, 3, {S, S}, RAID_STATUS_DEGRADED);
    // clang-format off
    const Case cases[] = {
        {"vhr any", SPACE_DEVICE_VHR, 0, {R(RAID_LEVEL_5, 3)}, 3, 1, 77, 77},
        {"vhr crashed", SPACE_DEVICE_VHR, SPACE_STATUS_RAID_CRASHED, {R(RAID_LEVEL_5, 3)}, 3, 0, 77, 77},
        {"vhr without arrays", SPACE_DEVICE_VHR, 0, {}, 3, 0, 77, 77},
        {"vhr repair", SPACE_DEVICE_VHR, SPACE_STATUS_RAID_DEGRADED, {R(RAID_LEVEL_5, 3), deg5}, 4, 1, 1, 1},
        {"vhr repair healthy", SPACE_DEVICE_VHR, 0, {R(RAID_LEVEL_5, 3)}, 4, 0, 77, 77},
        {"vhr expand", SPACE_DEVICE_VHR, 0, {R(RAID_LEVEL_5, 3)}, 5, 1, 9999, 1},
        {"vhr expand degraded", SPACE_DEVICE_VHR, SPACE_STATUS_RAID_DEGRADED, {deg5}, 5, 0, 77, 77},
        {"vhr task 21", SPACE_DEVICE_VHR, 0, {R(RAID_LEVEL_1, 2), R(RAID_LEVEL_5, 3)}, 21, 1, 77, 77},
        {"vhr task 21 on raid1", SPACE_DEVICE_VHR, 0, {R(RAID_LEVEL_1, 2)}, 21, 0, 77, 77},
        {"vhr other task", SPACE_DEVICE_VHR, 0, {R(RAID_LEVEL_1, 2)}, 8, 0, 77, 77},
        {"raid migrate", SPACE_DEVICE_RAID, 0, {R(RAID_LEVEL_1, 2)}, 8, 1, 9999, 1},
        {"raid migrate degraded", SPACE_DEVICE_RAID, SPACE_STATUS_RAID_DEGRADED, {R(RAID_LEVEL_1, 2)}, 8, 0, 77, 77},
        {"raid repair", SPACE_DEVICE_RAID, SPACE_STATUS_RAID_DEGRADED, {deg5}, 4, 1, 1, 1},
        {"raid repair needs exactly degraded", SPACE_DEVICE_RAID, SPACE_STATUS_RAID_DEGRADED | SPACE_STATUS_RAID_CRASHED,
         {deg5}, 4, 0, 77, 77},
        {"above 100 expand", SPACE_DEVICE_MD_HIGH, 0, {md101, md3}, 5, 1, 9999, 1},
        {"basic", SPACE_DEVICE_BASIC, 0, {R(RAID_LEVEL_1, 1)}, 7, 0, 77, 77},
        {"both sides expand", SPACE_DEVICE_MD_MIXED, 0, {md101, R(RAID_LEVEL_5, 3)}, 5, 1, 9999, 1},
        {"both sides no disk", SPACE_DEVICE_MD_MIXED, 0, {md101}, 6, 1, 9999, 9999},
        {"both sides repair", SPACE_DEVICE_MD_MIXED, SPACE_STATUS_RAID_DEGRADED, {md101deg, deg5}, 4, 1, 2, 1},
        {"both sides migrate", SPACE_DEVICE_MD_MIXED, 0, {md101}, 8, 0, 77, 77},
        {"partition 3 no disk while degraded", SPACE_DEVICE_MULTI_RAID, SPACE_STATUS_RAID_DEGRADED,
         {deg5, md3}, 6, 1, 0, 0},
        {"partition 3 expand while degraded", SPACE_DEVICE_MULTI_RAID, SPACE_STATUS_RAID_DEGRADED, {deg5, md3}, 5,
         0, 77, 77},
        {"partition 3 repair", SPACE_DEVICE_MULTI_RAID, SPACE_STATUS_RAID_DEGRADED, {md3, deg5}, 4, 1, 1, 1},
        {"partition 3 migrate", SPACE_DEVICE_MULTI_RAID, 0, {R(RAID_LEVEL_1, 2)}, 8, 0, 77, 77},
        {"unknown device type", 9, 0, {R(RAID_LEVEL_5, 3)}, 5, 0, 77, 77},
    };
    // clang-format on
    for (const Case &c : cases) {
        SPACE_INFO *space = Space(SPACE_TYPE_VOLUME, c.deviceType, "/dev/vg1/volume_1", "/volume1", "/dev/vg1");
        space->status = c.status;
        std::vector<RAID_INFO *> raids;
        for (const RaidSpec &r : c.raids) raids.push_back(MakeRaid(r));
        // Without specs the array list stays as Space left it, which is what the "vhr without
        // arrays" row needs.
        if (!raids.empty()) space->pRaidList = RaidList(raids);
        // Limits that keep 77 show that the space was refused, or that the task sets no disk
        // counts for this device type. The size is not compared in this test.
        SPACE_DISK_LIMIT l{77, 77, 0};
        EXPECT_EQ(space_can_do(c.task, space, &l), c.allowed) << c.name;
        EXPECT_EQ(l.maxDisks, c.max) << c.name;
        EXPECT_EQ(l.minDisks, c.min) << c.name;
        // The arrays belong to the space by now and must not be freed on their own.
        space_info_free(space);
    }
    EXPECT_EQ(space_can_do(5, nullptr, nullptr), -1);
}

// The sizes fall into classes on purpose: sdb has 1 GiB, sdc and sdd 2 GiB, sde and sdf 6 GiB.
// Only the last two exceed the 4.5 GiB of system partitions that a RAID space on md2 needs on top
// of its member size.
class SpaceDisks : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk_fixtures::WritePortConfig();
        disk_fixtures::MakeImage("/dev/sdb", 1ull << 30);
        disk_fixtures::MakeImage("/dev/sdc", 2ull << 30);
        disk_fixtures::MakeImage("/dev/sdd", 2ull << 30);
        disk_fixtures::MakeImage("/dev/sde", 6ull << 30);
        disk_fixtures::MakeImage("/dev/sdf", 6ull << 30);
    }
};

TEST_F(SpaceDisks, CheckLimitCountsDisksLargeEnough)
{
    // The capture has to exist before the loop, because the messages checked afterwards are logged
    // by its first and third cases.
    vemo::test::SyslogCapture log;
    // The limit reads maximum, minimum, smallest size, with -1 for no maximum. Disks below the
    // size are not counted at all: with 2 GiB asked for, sdb and sdc count as one and miss a
    // minimum of 2, while sdb, sdc and sdd count as two and break a maximum of 1. A disk of
    // exactly the size counts.
    const struct {
        std::vector<std::string> disks;
        SPACE_DISK_LIMIT limit;
        int rc;
    } cases[] = {
        {{"/dev/sdb", "/dev/sdc"}, {-1, 3, 0}, -1},
        {{"/dev/sdb", "/dev/sdc", "/dev/sdd"}, {-1, 3, 0}, 0},
        {{"/dev/sdb", "/dev/sdc", "/dev/sdd", "/dev/sde", "/dev/sdf"}, {4, 0, 0}, -1},
        {{"/dev/sdb", "/dev/sdc", "/dev/sdd", "/dev/sde"}, {4, 0, 0}, 0},
        {{"/dev/sdb", "/dev/sdc"}, {-1, 2, 2ull << 30}, -1},  // sdb is too small to count
        {{"/dev/sdb", "/dev/sdc", "/dev/sdd"}, {-1, 2, 2ull << 30}, 0},
        {{"/dev/sdb", "/dev/sdc", "/dev/sdd"}, {1, 0, 2ull << 30}, -1},
        {{"/dev/sdc", "/dev/sdx"}, {-1, 2, 0}, -1},  // a missing disk does not count
        {{}, {-1, 0, 0}, 0},
    };
    for (const auto &c : cases) {
        SzList *disks = List(c.disks);
        SPACE_DISK_LIMIT l = c.limit;
        EXPECT_EQ(space_disk_check_limit(disks, &l), c.rc) << c.disks.size() << " disks, min " << c.limit.minDisks;
        VLIBCSzListFree(disks);
    }
    EXPECT_TRUE(log.Contains("Disks is not enough for building : diskCount=2, minimal: 3")) << log.Joined();
    EXPECT_TRUE(log.Contains("Disks count is too much for building : diskCount=5, maximal: 4")) << log.Joined();
    SPACE_DISK_LIMIT none{-1, 1, 0};
    EXPECT_EQ(space_disk_check_limit(nullptr, &none), -1);
    EXPECT_EQ(space_disk_check_limit(nullptr, nullptr), -1);
}

TEST_F(SpaceDisks, ExpansionCheck)
{
    SPACE_INFO *raid = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md2", "/volume1");
    raid->pRaidList = RaidList({MakeRaid(R(RAID_LEVEL_5, 3))});
    SPACE_INFO *basic = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_BASIC, "/dev/sdb3", "/volume2");
    SzList *big = List({"/dev/sde", "/dev/sdf"});
    SzList *small = List({"/dev/sdc"});  // below md2's system partitions and member size
    SzList *empty = List({});

    SPACE_TASK_CTX ctx{};
    ctx.pSpace = raid;
    ctx.pDisks = big;
    // The disk checks answer 1 for accepted and 0 for refused, the reverse of
    // space_disk_is_size_enough_for_action, where 0 means large enough.
    EXPECT_EQ(space_expand_disks_check(SPACE_TASK_EXPAND, &ctx), 1);
    EXPECT_EQ(space_task_disks_check(SPACE_TASK_EXPAND, &ctx), 1);
    ctx.pDisks = small;
    EXPECT_EQ(space_expand_disks_check(SPACE_TASK_EXPAND, &ctx), 0);
    ctx.pDisks = big;
    VLIBCErrorStateSetCode(0);
    // The disks are the ones accepted above, so only the task can cause this refusal. The error
    // code tells it apart from a refusal for size.
    EXPECT_EQ(space_expand_disks_check(SPACE_TASK_RAID1_TO_RAID5, &ctx), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_SUPPORTED);
    ctx.pSpace = basic;
    // Cleared again, or the code left by the refusal before would satisfy the next check.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(space_expand_disks_check(SPACE_TASK_EXPAND, &ctx), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_SUPPORTED);
    ctx.pDisks = empty;
    EXPECT_EQ(space_expand_disks_check(SPACE_TASK_EXPAND, &ctx), 0);
    EXPECT_EQ(space_expand_disks_check(SPACE_TASK_EXPAND, nullptr), 0);

    for (SzList *l : {big, small, empty}) VLIBCSzListFree(l);
    space_info_free(raid);
    space_info_free(basic);
}

TEST_F(SpaceDisks, RepairCheckPerGroup)
{
    // Three members in sync on four devices, so exactly one disk is missing and the repair limit
    // is 1 to 1.
    RaidSpec deg = R(RAID_LEVEL_5, 4, {S, S, S}, RAID_STATUS_DEGRADED);
    RAID_INFO *md2 = MakeRaid(deg);
    // Raised from M so that size matters: the 1 GiB of sdb falls below it.
    md2->ullMemberSize = 2ull << 30;
    SPACE_INFO *space = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md2", "/volume1");
    space->status = SPACE_STATUS_RAID_DEGRADED;
    space->pRaidList = RaidList({md2});

    // The path selects the array to repair, and an empty one asks for a new array. For a new array
    // the disk count is compared with the minimum of a level, so two disks are refused and three
    // accepted. A path that the space does not hold sets no limit, and even the small sdb passes
    // for md9.
    SPACE_RAID_TARGET toMd2{0, "/dev/md2"}, toMd9{0, "/dev/md9"}, fresh{1, ""};
    const struct {
        const char *name;
        std::vector<std::string> disks;
        SPACE_RAID_TARGET *target;
        int rc;
    } cases[] = {
        {"one disk for the one missing", {"/dev/sde"}, &toMd2, 1},
        {"too small for the member size", {"/dev/sdb"}, &toMd2, 0},
        {"more than missing", {"/dev/sde", "/dev/sdf"}, &toMd2, 0},
        {"an array not in the space", {"/dev/sdb"}, &toMd9, 1},
        {"a new array below the level's minimum", {"/dev/sde", "/dev/sdf"}, &fresh, 0},
        {"a new array of three", {"/dev/sdc", "/dev/sde", "/dev/sdf"}, &fresh, 1},
    };
    for (const auto &c : cases) {
        // A chain of one group that lives on the stack and only points at its target. The disk
        // list is the one part to free after each case.
        SPACE_RAID_DISK_GROUP group{List(c.disks), c.target, nullptr};
        SPACE_TASK_CTX ctx{};
        ctx.pSpace = space;
        ctx.pGroups = &group;
        EXPECT_EQ(space_repair_disks_check(SPACE_TASK_REPAIR, &ctx), c.rc) << c.name;
        // A RAID space with groups takes the group check.
        EXPECT_EQ(space_task_disks_check(SPACE_TASK_REPAIR, &ctx), c.rc) << c.name;
        VLIBCSzListFree(group.pDisks);
    }
    EXPECT_EQ(space_repair_disks_check(SPACE_TASK_REPAIR, nullptr), 0);
    space_info_free(space);
}

TEST_F(SpaceDisks, ExpansionRefusesADiskInUse)
{
    // md2 is set up twice, as the md driver shows it and in the space map as the device of
    // /volume1, so its members sdb, sdc and sdd belong to an existing space.
    md_fixtures::Array a;
    a.num = 2;
    a.level = "raid5";
    a.raidDisks = 3;
    a.members = {{"sdb3", "in_sync", "0"}, {"sdc3", "in_sync", "1"}, {"sdd3", "in_sync", "2"}};
    md_fixtures::WriteArray(a);
    vemo::test::WriteFile("/tmp/space/space_mapping.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n"
                          "<space path=\"/dev/md2\" reference=\"/volume1\" >\n<device><raid path=\"/dev/md2\" "
                          "uuid=\"u\" level=\"raid5\" version=\"1.2\"></raid></device>\n<reference><volume "
                          "path=\"/volume1\" dev_path=\"/dev/md2\"></volume></reference>\n</space>\n</spaces>\n");
    // sde is free and only sdc is taken: one disk in use is enough to mark the whole list.
    SzList *used = List({"/dev/sde", "/dev/sdc"});
    SzList *free = List({"/dev/sde", "/dev/sdf"});
    EXPECT_EQ(space_disk_is_in_use(used), 1);
    EXPECT_EQ(space_disk_is_in_use(free), 0);
    EXPECT_EQ(space_disk_is_in_use(nullptr), 0);

    SPACE_INFO *raid = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md3", "/volume2");
    raid->pRaidList = RaidList({MakeRaid(R(RAID_LEVEL_5, 3))});
    SPACE_TASK_CTX ctx{};
    ctx.pSpace = raid;
    ctx.pDisks = used;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(space_expand_disks_check(SPACE_TASK_EXPAND, &ctx), 0);
    // sdc is also too small for this space, so the refusal alone would not show the reason. The
    // error code proves that the use of the disk was what got reported.
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_DISK_IN_USE);
    ctx.pDisks = free;
    EXPECT_EQ(space_expand_disks_check(SPACE_TASK_EXPAND, &ctx), 1);

    // A repair group holding a disk in use is refused too.
    SPACE_RAID_TARGET target{0, "/dev/md3"};
    // The group borrows the list, which is freed once below together with the free one.
    SPACE_RAID_DISK_GROUP group{used, &target, nullptr};
    ctx.pGroups = &group;
    EXPECT_EQ(space_repair_disks_check(SPACE_TASK_REPAIR, &ctx), 0);
    VLIBCSzListFree(used);
    VLIBCSzListFree(free);
    space_info_free(raid);
}
