// Turning groups of new disks into RAID actions for a VHR space: the arrays
// are made by the stand-in mdadm and read back with raid_info_get, so the
// members come in the order the md driver lists them.
#include <string.h>

#include <string>
#include <vector>

#include "../devices/disk_fixtures.h"
#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_space_task.h"
#include "vlibc_error.h"

using namespace vemo::test;
using space_fixtures::Items;

namespace {

// Size in bytes of the image behind each array member: 64 MiB.
constexpr unsigned long long kMember = 64ull << 20;

// An array to be made before the test. The number of members is also the device count of the
// array, so a list of one makes a mirror of a single disk.
struct ArraySpec {
    const char *md;
    int level;
    std::vector<std::string> members;
    const char *failedOut;  // a member taken out afterwards (degraded), or null
};

// New disks for one partition number. If an array of the space sits on that number the disks go to
// it, otherwise they make a new array.
struct GroupSpec {
    int partNum;
    std::vector<std::string> disks;
};

// The expected action. In the cases below code 1 makes an array, 4 repairs, 5 grows, 7 adds a disk
// to a one-disk mirror and 8 migrates. The level of a migration is the one the array has now, so
// RAID 1 stays in the row.
struct Want {
    int code;
    const char *md;
    int level;
    std::vector<std::string> partitions;
};

// One row of the table. An empty list of actions means that the call succeeds and decides nothing,
// as for three disks with a redundancy of 2, where a new array needs four.
struct Case {
    const char *name;
    int redundancy;
    std::vector<ArraySpec> arrays;
    std::vector<GroupSpec> groups;
    std::vector<Want> actions;  // in list order
};

// Shows a case by its name in the test output instead of as raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Owns the space and the disk lists, while the groups only point to the lists and to each other.
// Pass it by reference: a copy would hold the same pointers and free them a second time.
struct Built {
    SPACE_INFO *space = nullptr;
    std::vector<SzList *> lists;
    std::vector<SPACE_DISK_GROUP> groups;
    ~Built()
    {
        space_info_free(space);
        for (SzList *l : lists) VLIBCSzListFree(l);
    }
};

SzList *List(const std::vector<std::string> &items)
{
    SzList *l = VLIBCSzListAlloc(512);
    for (const std::string &s : items) VLIBCSzListPush(&l, s.c_str());
    return l;
}

// Makes the arrays and a VHR volume over them with the groups.
void Build(int redundancy, const std::vector<ArraySpec> &arrays, const std::vector<GroupSpec> &groups, Built &out)
{
    disk_fixtures::WritePortConfig();
    md_fixtures::InstallMdadmStandin();
    std::vector<RAID_INFO *> raids;
    for (const ArraySpec &a : arrays) {
        // The images must exist before raid_create uses them as members.
        for (const std::string &m : a.members) md_fixtures::WriteImage(m, kMember);
        SzList *devs = List(a.members);
        RAID_CREATE_INFO req{a.md, nullptr, a.level, 0, static_cast<int32_t>(a.members.size()), 0, devs, 0};
        ASSERT_EQ(raid_create(&req), 0) << a.md;
        VLIBCSzListFree(devs);
        if (a.failedOut) {
            // Taken out before the array is read back, so the information stored in the space
            // already shows it as degraded.
            ASSERT_EQ(raid_remove_disk(a.md, a.failedOut, 1), 0) << a.failedOut;
        }
        RAID_INFO *info = nullptr;
        ASSERT_EQ(raid_info_get(a.md, &info), 1) << a.md;
        raids.push_back(info);
    }
    out.space = space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_VHR, "/dev/vg1", "/volume1");
    out.space->redundancy = redundancy;
    out.space->pRaidList = space_fixtures::RaidList(raids);
    // Sized once before the loop, because each group stores the address of the next one, and a
    // vector that grew would move them.
    out.groups.resize(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        out.lists.push_back(List(groups[i].disks));
        // The values 10 + i and 20 + i tell the groups apart, so a test can see from which group
        // an action took its carried words. The last group ends the chain with null.
        out.groups[i] = SPACE_DISK_GROUP{groups[i].partNum, static_cast<int32_t>(10 + i), static_cast<int32_t>(20 + i),
                                         out.lists.back(), i + 1 < groups.size() ? &out.groups[i + 1] : nullptr};
    }
}

// Needs no members of its own: each test builds its state from the case it is given.
class RaidActionDecide : public ::testing::TestWithParam<Case> {};

// The order here is the order of creation. The driver lists the second disk first, so /dev/sda5 is
// the second member of the array when it is read back.
const std::vector<std::string> kPair = {"/dev/sda5", "/dev/sdb5"};
const std::vector<std::string> kThree = {"/dev/sda5", "/dev/sdb5", "/dev/sdc5"};

// clang-format off
const Case kCases[] = {
    {"NewArrayOfTwoIsRaid1", 1, {{"/dev/md2", RAID_LEVEL_1, kPair, nullptr}},
     {{6, {"/dev/sdc", "/dev/sdd"}}},
     {{1, "/dev/md3", RAID_LEVEL_1, {"/dev/sdc6", "/dev/sdd6"}}}},
    {"NewArrayOfThreeIsRaid5", 1, {{"/dev/md2", RAID_LEVEL_1, kPair, nullptr}},
     {{6, {"/dev/sdc", "/dev/sdd", "/dev/sde"}}},
     {{1, "/dev/md3", RAID_LEVEL_5, {"/dev/sdc6", "/dev/sdd6", "/dev/sde6"}}}},
    {"NewArrayOfFourWithTwoRedundantIsRaid6", 2, {},
     {{5, {"/dev/sda", "/dev/sdb", "/dev/sdc", "/dev/sdd"}}},
     {{1, "/dev/md2", RAID_LEVEL_6, {"/dev/sda5", "/dev/sdb5", "/dev/sdc5", "/dev/sdd5"}}}},
    {"ThreeDisksAreTooFewForTwoRedundant", 2, {},
     {{5, {"/dev/sda", "/dev/sdb", "/dev/sdc"}}},
     {}},
    // The migration uses the array's second member (sda5 as the driver
    // lists the members); the new partitions then grow the array.
    {"SoundMirrorMigratesThenGrows", 1, {{"/dev/md2", RAID_LEVEL_1, kPair, nullptr}},
     {{5, {"/dev/sdc", "/dev/sdd"}}},
     {{8, "/dev/md2", RAID_LEVEL_1, {"/dev/sda5"}},
      {5, "/dev/md2", RAID_LEVEL_1, {"/dev/sdc5", "/dev/sdd5"}}}},
    {"OneDiskMirrorTakesOneDisk", 1, {{"/dev/md2", RAID_LEVEL_1, {"/dev/sda5"}, nullptr}},
     {{5, {"/dev/sdc"}}},
     {{7, "/dev/md2", RAID_LEVEL_1, {"/dev/sdc5"}}}},
    {"OneDiskMirrorWithTwoDisksMigrates", 1, {{"/dev/md2", RAID_LEVEL_1, {"/dev/sda5"}, nullptr}},
     {{5, {"/dev/sdc", "/dev/sdd"}}},
     {{8, "/dev/md2", RAID_LEVEL_1, {"/dev/sdc5"}},
      {5, "/dev/md2", RAID_LEVEL_1, {"/dev/sdd5"}}}},
    {"DegradedRaid5IsRepairedThenGrown", 1, {{"/dev/md2", RAID_LEVEL_5, kThree, "/dev/sdb5"}},
     {{5, {"/dev/sdd", "/dev/sde"}}},
     {{4, "/dev/md2", RAID_LEVEL_5, {"/dev/sdd5"}},
      {5, "/dev/md2", RAID_LEVEL_5, {"/dev/sde5"}}}},
    {"DegradedRaid5WithOneDiskIsRepaired", 1, {{"/dev/md2", RAID_LEVEL_5, kThree, "/dev/sdb5"}},
     {{5, {"/dev/sdd"}}},
     {{4, "/dev/md2", RAID_LEVEL_5, {"/dev/sdd5"}}}},
    // Only one member left: the migration takes the group's first disk.
    {"DegradedMirrorWithTwoDisksMigratesThenGrows", 1, {{"/dev/md2", RAID_LEVEL_1, kPair, "/dev/sdb5"}},
     {{5, {"/dev/sdc", "/dev/sdd"}}},
     {{8, "/dev/md2", RAID_LEVEL_1, {"/dev/sdc5"}},
      {5, "/dev/md2", RAID_LEVEL_1, {"/dev/sdd5"}}}},
    // Actions A, B, C are listed A, C, B; two new arrays get two md paths.
    {"SeveralGroupsInListOrder", 1, {{"/dev/md2", RAID_LEVEL_5, kThree, nullptr}},
     {{5, {"/dev/sdd"}}, {6, {"/dev/sdd", "/dev/sde"}}, {7, {"/dev/sdd", "/dev/sde"}}},
     {{5, "/dev/md2", RAID_LEVEL_5, {"/dev/sdd5"}},
      {1, "/dev/md4", RAID_LEVEL_1, {"/dev/sdd7", "/dev/sde7"}},
      {1, "/dev/md3", RAID_LEVEL_1, {"/dev/sdd6", "/dev/sde6"}}}},
};
// clang-format on

}  // namespace

// Runs each case as an expansion. Disks are used up in order: with a degraded RAID 5 and the new
// disks sdd and sde, sdd5 goes to the repair and only sde5 is left for growing. A mirror with a
// single member left migrates with the first new disk instead of one of its own.
TEST_P(RaidActionDecide, GroupsBecomeActions)
{
    const Case &c = GetParam();
    Built b;
    // An ASSERT inside Build only leaves Build, so this check is what stops the test when the
    // setup fails.
    ASSERT_NO_FATAL_FAILURE(Build(c.redundancy, c.arrays, c.groups, b));
    SPACE_RAID_ACTION *out = nullptr;
    ASSERT_EQ(space_raid_action_decide(SPACE_TASK_EXPAND, b.space, b.groups.data(), &out), 0);
    std::vector<const SPACE_RAID_ACTION *> got;
    for (const SPACE_RAID_ACTION *a = out; a; a = a->next) got.push_back(a);
    // Must stop the test on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(got.size(), c.actions.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const Want &w = c.actions[i];
        EXPECT_EQ(got[i]->action, w.code) << i;
        // md paths are given out in the order of the groups, not of the list: with three groups
        // the second gets md3 and the third md4, although the third is listed before it.
        EXPECT_STREQ(got[i]->szMdPath, w.md) << i;
        EXPECT_EQ(got[i]->level, w.level) << i;
        EXPECT_EQ(Items(got[i]->pPartitions), w.partitions) << i;
    }
    // Every action carries the words of its group.
    if (!got.empty() && c.groups.size() == 1) {
        // With a single group its index is 0, hence 10 and 20.
        EXPECT_EQ(got[0]->carried1, 10);
        EXPECT_EQ(got[0]->carried2, 20);
    }
    space_raid_action_free(out);
}

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, RaidActionDecide, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// One space holds a mirror on partition 5, a RAID 0 on 6 and a RAID 5 on 7. The partition number
// of the single group then selects which array, and so which refusal, is reached.
TEST(RaidActionDecideErrors, RefusedTasksSpacesAndArrays)
{
    Built b;
    ASSERT_NO_FATAL_FAILURE(Build(1,
                                  {{"/dev/md2", RAID_LEVEL_1, kPair, nullptr},
                                   {"/dev/md3", RAID_LEVEL_0, {"/dev/sda6", "/dev/sdb6"}, nullptr},
                                   {"/dev/md4", RAID_LEVEL_5, {"/dev/sda7", "/dev/sdb7", "/dev/sdc7"}, nullptr}},
                                  {{6, {"/dev/sdc"}}}, b));
    SyslogCapture log;
    SPACE_RAID_ACTION *out = nullptr;
    EXPECT_EQ(space_raid_action_decide(21, b.space, b.groups.data(), &out), -1);
    EXPECT_TRUE(log.Contains("Not support task for sysdef RAID: 21"));

    // A VHR array of another level.
    EXPECT_EQ(space_raid_action_decide(SPACE_TASK_EXPAND, b.space, b.groups.data(), &out), -1);
    EXPECT_TRUE(log.Contains("VHR RAID should not contains RAID other than RAID 1/5/6"));
    EXPECT_EQ(out, nullptr);

    // A crashed array takes no disks.
    ASSERT_EQ(raid_remove_disk("/dev/md4", "/dev/sdb7", 1), 0);
    ASSERT_EQ(raid_remove_disk("/dev/md4", "/dev/sdc7", 1), 0);
    RAID_INFO *crashed = nullptr;
    ASSERT_EQ(raid_info_get("/dev/md4", &crashed), 1);
    ASSERT_EQ(crashed->status, RAID_STATUS_CRASHED);
    // The space still holds the state read before the removal. The swap gives it the new one,
    // which is then freed with the space, and leaves the old one in crashed to be freed here.
    std::swap(b.space->pRaidList->next->next->pInfo, crashed);
    raid_info_free(crashed);
    b.groups[0].partNum = 7;
    EXPECT_EQ(space_raid_action_decide(SPACE_TASK_REPAIR, b.space, b.groups.data(), &out), -1);
    EXPECT_TRUE(log.Contains("RAID should not be crashed"));

    // A new array needs a redundancy of 1 or 2.
    b.groups[0].partNum = 8;
    b.space->redundancy = 3;
    EXPECT_EQ(space_raid_action_decide(SPACE_TASK_REPAIR, b.space, b.groups.data(), &out), -1);
    EXPECT_TRUE(log.Contains("redundant disk count (3) should be 1 or 2"));
    EXPECT_TRUE(log.Contains("Failed to get minimal disk for VHR"));

    const struct {
        int deviceType;
        int rc;
        const char *line;
    } kinds[] = {
        {SPACE_DEVICE_RAID, -1, "Not support customize and Multiple RAID yet"},
        {SPACE_DEVICE_MULTI_RAID, -1, "Not support customize and Multiple RAID yet"},
        {SPACE_DEVICE_BASIC, -1, "Single Disk Space can not decide RAID action"},
        {SPACE_DEVICE_MD_HIGH, -1, "Not support old EBox RAID yet"},
        {SPACE_DEVICE_MD_MIXED, -1, "Not support old EBox RAID yet"},
        {0, 0, nullptr},
    };
    // A recognizable address to start from, which shows that the output is left alone. It has to
    // stay untouched even for device type 0, which returns 0.
    SPACE_RAID_ACTION marker{};
    for (const auto &k : kinds) {
        b.space->deviceType = k.deviceType;
        SPACE_RAID_ACTION *untouched = &marker;
        EXPECT_EQ(space_raid_action_decide(SPACE_TASK_EXPAND, b.space, b.groups.data(), &untouched), k.rc)
            << k.deviceType;
        EXPECT_EQ(untouched, &marker) << k.deviceType;
        if (k.line) {
            EXPECT_TRUE(log.Contains(k.line)) << k.deviceType;
        }
    }

    // The device type is still 0 from the last row, which gave 0 with full arguments. The -1 here
    // therefore comes from the missing argument alone.
    EXPECT_EQ(space_raid_action_decide(SPACE_TASK_EXPAND, nullptr, b.groups.data(), &out), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(space_raid_action_decide(SPACE_TASK_EXPAND, b.space, nullptr, &out), -1);
    EXPECT_EQ(space_raid_action_decide(SPACE_TASK_EXPAND, b.space, b.groups.data(), nullptr), -1);
}

// A push puts the new action right behind the head: md2, then md2 md3, then md2 md4 md3. This is
// why the actions of several groups come out with the later ones reversed.
TEST(RaidActionList, FirstPushedLeadsTheOthersFollowNewestFirst)
{
    SPACE_RAID_ACTION *list = nullptr;
    for (const char *md : {"/dev/md2", "/dev/md3", "/dev/md4"}) {
        SPACE_RAID_ACTION *a = space_raid_action_alloc();
        ASSERT_NE(a, nullptr);
        // A new action already has its partition list, so paths can be pushed without allocating
        // one.
        ASSERT_NE(a->pPartitions, nullptr);
        strcpy(a->szMdPath, md);
        VLIBCSzListPush(&a->pPartitions, "/dev/sda5");
        EXPECT_EQ(space_raid_action_push(&list, a), 0);
    }
    // Pushing no action counts as success and leaves the list as it is, whereas a missing list is
    // an error.
    EXPECT_EQ(space_raid_action_push(&list, nullptr), 0);
    std::vector<std::string> order;
    for (SPACE_RAID_ACTION *a = list; a; a = a->next) order.push_back(a->szMdPath);
    EXPECT_EQ(order, (std::vector<std::string>{"/dev/md2", "/dev/md4", "/dev/md3"}));
    EXPECT_EQ(space_raid_action_push(nullptr, list), -1);
    // Frees the pushed actions together, and the call after it shows that an empty list is
    // accepted.
    space_raid_action_free(list);
    space_raid_action_free(nullptr);
}
