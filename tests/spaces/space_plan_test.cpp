// The data partition plan: tables of disk sizes and the elements planned
// (partition number, sectors, disks). Disks are sparse images at /dev/sdX;
// the tables of a grown space are real ones written by the box's sfdisk.
#include <unistd.h>

#include <string>
#include <vector>

#include "../devices/disk_fixtures.h"
#include "private/vemo_run.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_ha.h"
#include "vemo_space_init.h"
#include "vlibc_error.h"

using space_fixtures::Items;
using space_fixtures::Raid;
using space_fixtures::RaidList;
using space_fixtures::Space;

namespace {

// The system reserve of layout 7, the version of a box whose disks carry no
// known layout.
constexpr unsigned long long kReserve7 = 9437184;

// One planned element in plain values, so a whole plan can be compared with a table row. Equality
// is strict: the same disks in another order count as a different element, so the tables also pin
// the disk order.
struct Elem {
    int partNo;
    unsigned long long sectors;
    std::vector<std::string> disks;
    bool operator==(const Elem &o) const { return partNo == o.partNo && sectors == o.sectors && disks == o.disks; }
};

// The test framework finds this operator by its signature and prints failed comparisons with it,
// for example {5, 9976320, /dev/sdb /dev/sdc}.
std::ostream &operator<<(std::ostream &os, const Elem &e)
{
    os << "{" << e.partNo << ", " << e.sectors << ",";
    for (const auto &d : e.disks) os << " " << d;
    return os << "}";
}

// Copies the linked plan into values, which lets the callers free the plan before they compare. A
// null plan gives an empty vector, so "nothing planned" is tested as an empty list.
std::vector<Elem> Elements(const SPACE_PARTITION *plan)
{
    std::vector<Elem> out;
    for (; plan; plan = plan->next) out.push_back({plan->partNo, plan->ullSectors, Items(plan->pDisks)});
    return out;
}

// The caller owns the returned list and releases it with VLIBCSzListFree.
SzList *List(const std::vector<std::string> &items)
{
    SzList *l = VLIBCSzListAlloc(512);
    for (const auto &i : items) VLIBCSzListPush(&l, i.c_str());
    return l;
}

// /dev/sdb, /dev/sdc ... with the given sizes in sectors.
std::vector<std::string> Disks(const std::vector<unsigned long long> &sectors)
{
    std::vector<std::string> paths;
    // Letters start at b, so the first size in a table is /dev/sdb, the second /dev/sdc, and so
    // on. The expected disk names in the tests depend on this.
    char letter = 'b';
    for (unsigned long long s : sectors) {
        const std::string path = std::string("/dev/sd") + letter++;
        // The sizes are in sectors of 512 bytes, while the image is made in bytes.
        disk_fixtures::MakeImage(path, s * 512);
        paths.push_back(path);
    }
    return paths;
}

// Base fixture for the plans of new spaces. Plan() and its counterpart for grown spaces leave
// their results in got_ and type_, so a test calls one of them first and then checks both members.
class SpacePlan : public ::testing::Test {
protected:
    void SetUp() override { disk_fixtures::WritePortConfig(); }

    // Plans for a new space; the answer of the plan, its elements in `got_`.
    int Plan(int deviceType, const std::vector<std::string> &disks, int redundancy, int *level = nullptr,
             int *md = nullptr)
    {
        SzList *list = List(disks);
        // Zeroing the request leaves pSpace null, which marks the plan as one for a new space. A
        // level or md left at null means that the caller gives none, and the failure checks below
        // rely on this.
        SPACE_DISK_INIT_REQ req{};
        req.redundancy = redundancy;
        req.deviceType = deviceType;
        req.pDisks = list;
        req.pRaidLevel = level;
        req.pMdNum = md;
        SPACE_PARTITION *plan = nullptr;
        // Cleared before the call, so that a type seen afterwards was set by this plan and not by
        // an earlier one.
        type_ = 0;
        const int rc = space_disk_data_partition_plan(&req, &plan, &type_);
        // Read on failure too: a failed call leaves plan null, and got_ then becomes empty instead
        // of keeping the elements of the previous call.
        got_ = Elements(plan);
        space_partition_list_free(plan);
        VLIBCSzListFree(list);
        return rc;
    }

    std::vector<Elem> got_;
    int type_ = 0;
};

}  // namespace

// Slices are numbered from 5 and cut in steps: the first spans the free sectors of the smallest
// disk, the next the extra that larger disks have over it. With free sectors of 10000000, 20000000
// and 20000000, partition 5 covers three disks and partition 6 the remaining 10000000 on two. A
// planned slice is somewhat smaller than its span: 10000000 gives 9976320.
TEST_F(SpacePlan, NewVhrSpaceSlicesTheFreeSectors)
{
    // The smallest-slice rows differ by 32 sectors: an extra of 12097152 - 10000000 = 2097152
    // still gives a slice, of 2072352, and an extra of 2097120 gives none. With redundancy 2, the
    // extra 10000000 on sde alone is not planned, and three disks give an empty plan with a return
    // of 0, not an error. A single disk with redundancy 1 is still planned.
    const struct {
        const char *what;
        int redundancy;
        std::vector<unsigned long long> free;  // per disk, after the system reserve
        std::vector<Elem> plan;
    } cases[] = {
        {"two equal disks", 1, {10000000, 10000000}, {{5, 9976320, {"/dev/sdb", "/dev/sdc"}}}},
        {"three sizes",
         1,
         {10000000, 20000000, 20000000},
         {{5, 9976320, {"/dev/sdb", "/dev/sdc", "/dev/sdd"}}, {6, 9976320, {"/dev/sdc", "/dev/sdd"}}}},
        {"a leftover just above the smallest slice",
         1,
         {10000000, 12097152, 12097152},
         {{5, 9976320, {"/dev/sdb", "/dev/sdc", "/dev/sdd"}}, {6, 2072352, {"/dev/sdc", "/dev/sdd"}}}},
        {"a leftover of the smallest slice is dropped",
         1,
         {10000000, 12097120, 12097120},
         {{5, 9976320, {"/dev/sdb", "/dev/sdc", "/dev/sdd"}}}},
        {"redundancy 2 needs four disks", 2, {10000000, 10000000, 10000000}, {}},
        {"redundancy 2 over four",
         2,
         {10000000, 10000000, 10000000, 20000000},
         {{5, 9976320, {"/dev/sdb", "/dev/sdc", "/dev/sdd", "/dev/sde"}}}},
        {"one disk", 1, {10000000}, {{5, 9976320, {"/dev/sdb"}}}},
    };
    for (const auto &c : cases) {
        std::vector<unsigned long long> sizes;
        // The table holds free sectors, so the reserve is added back to get the size of the disk:
        // 10000000 free needs a disk of 19437184 sectors.
        for (unsigned long long f : c.free) sizes.push_back(f + kReserve7);
        EXPECT_EQ(Plan(SPACE_DEVICE_VHR, Disks(sizes), c.redundancy), 0) << c.what;
        EXPECT_EQ(type_, SPACE_DATA_PARTITION_LOGICAL) << c.what;
        EXPECT_EQ(got_, c.plan) << c.what;
    }
    // Only redundancies 1 and 2 are known.
    EXPECT_EQ(Plan(SPACE_DEVICE_VHR, Disks({20000000, 20000000}), 3), -1);
}

// Covers the plans that do not slice: partition 3 on each disk, or the whole disk, shown as
// partition number -1. RAID 0 and linear get one element per disk with its own size, and the other
// levels share one element sized by the smallest disk.
TEST_F(SpacePlan, PrimaryAndWholeDiskPlans)
{
    // sdb is the smaller disk, listed first; sdc has more free sectors but
    // a free count below sdb's size.
    const unsigned long long b = 10000000 + kReserve7, c = 15000000 + kReserve7 + 7;
    const std::vector<std::string> disks = Disks({b, c});
    // Variables rather than constants, because the request takes the level and the md number by
    // pointer.
    int raid0 = RAID_LEVEL_0, linear = RAID_LEVEL_LINEAR, raid5 = RAID_LEVEL_5, raid1 = RAID_LEVEL_1;
    int md2 = 2, md101 = 101;
    // In the whole-disk rows the shared element carries the full size b, 19437184, whereas the
    // RAID 0 elements carry the free sectors of each disk, 10000000 and 15000000.
    const struct {
        const char *what;
        int deviceType;
        int *level;
        int *md;
        int type;
        std::vector<Elem> plan;
    } cases[] = {
        {"RAID 0: a partition 3 per disk of its own size",
         SPACE_DEVICE_RAID,
         &raid0,
         nullptr,
         SPACE_DATA_PARTITION_PRIMARY,
         {{3, 10000000, {"/dev/sdb"}}, {3, 15000000, {"/dev/sdc"}}}},
        {"linear",
         SPACE_DEVICE_BASIC,
         &linear,
         nullptr,
         SPACE_DATA_PARTITION_PRIMARY,
         {{3, 10000000, {"/dev/sdb"}}, {3, 15000000, {"/dev/sdc"}}}},
        {"RAID 5: one partition 3 of the smallest free",
         SPACE_DEVICE_RAID,
         &raid5,
         nullptr,
         SPACE_DATA_PARTITION_PRIMARY,
         {{3, 10000000, {"/dev/sdb", "/dev/sdc"}}}},
        {"md 2 of a mixed space",
         SPACE_DEVICE_MD_MIXED,
         &raid1,
         &md2,
         SPACE_DATA_PARTITION_PRIMARY,
         {{3, 10000000, {"/dev/sdb", "/dev/sdc"}}}},
        // The whole disk is sized by the disk with the least free sectors.
        {"arrays above 100: the whole disks",
         SPACE_DEVICE_MD_HIGH,
         &raid1,
         nullptr,
         SPACE_DATA_PARTITION_WHOLE_DISK,
         {{-1, b, {"/dev/sdb", "/dev/sdc"}}}},
        {"md 101 of a mixed space",
         SPACE_DEVICE_MD_MIXED,
         &raid5,
         &md101,
         SPACE_DATA_PARTITION_WHOLE_DISK,
         {{-1, b, {"/dev/sdb", "/dev/sdc"}}}},
        {"RAID 0 over whole disks",
         SPACE_DEVICE_MD_HIGH,
         &raid0,
         nullptr,
         SPACE_DATA_PARTITION_WHOLE_DISK,
         {{-1, 10000000, {"/dev/sdb"}}, {-1, 15000000, {"/dev/sdc"}}}},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(Plan(k.deviceType, disks, 1, k.level, k.md), 0) << k.what;
        EXPECT_EQ(type_, k.type) << k.what;
        EXPECT_EQ(got_, k.plan) << k.what;
    }

    // Failures plan nothing.
    vemo::test::SyslogCapture log;
    EXPECT_EQ(Plan(SPACE_DEVICE_RAID, disks, 1), -1) << "no RAID level";
    EXPECT_EQ(Plan(SPACE_DEVICE_MD_MIXED, disks, 1, &raid1), -1) << "no md number";
    EXPECT_TRUE(log.Contains("Failed to decide data partition layout type: errno=no RAID info"));
    // sdb exists and sdx does not. One unreadable disk fails the whole plan, and no element for
    // sdb is left over.
    EXPECT_EQ(Plan(SPACE_DEVICE_RAID, {"/dev/sdb", "/dev/sdx"}, 1, &raid5), -1);
    EXPECT_TRUE(log.Contains("failed to get disk '/dev/sdx' size"));
    EXPECT_TRUE(got_.empty());
    // An empty disk list is an error, unlike too few disks for the redundancy, which gives an
    // empty plan and 0.
    EXPECT_EQ(Plan(SPACE_DEVICE_RAID, {}, 1, &raid5), -1);
}

// The expected types are written as numbers: 1 is the primary type, 2 the logical one and 3 the
// whole disk.
TEST_F(SpacePlan, DataPartitionTypeOfEachDeviceType)
{
    int md100 = 100, md101 = 101;
    // For a mixed space the md number decides: 100 still gives a primary partition, 101 the whole
    // disk, and without a number the call fails and leaves the type at 0. The unknown device type
    // 42 falls back to primary.
    const struct {
        int deviceType;
        const int *md;
        int rc, type;
    } cases[] = {
        {SPACE_DEVICE_VHR, nullptr, 0, 2},
        {SPACE_DEVICE_RAID, nullptr, 0, 1},
        {SPACE_DEVICE_BASIC, nullptr, 0, 1},
        {SPACE_DEVICE_MD_HIGH, nullptr, 0, 3},
        {SPACE_DEVICE_MD_MIXED, &md100, 0, 1},
        {SPACE_DEVICE_MD_MIXED, &md101, 0, 3},
        {SPACE_DEVICE_MD_MIXED, nullptr, -1, 0},
        {SPACE_DEVICE_MULTI_RAID, nullptr, 0, 1},
        {42, nullptr, 0, 1},
    };
    for (const auto &c : cases) {
        int type = 0;
        EXPECT_EQ(space_disk_data_partition_type_get(c.deviceType, c.md, &type), c.rc) << c.deviceType;
        EXPECT_EQ(type, c.type) << c.deviceType;
    }
    // Reset first, so that the code checked below comes from the call with the null type pointer.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(space_disk_data_partition_type_get(SPACE_DEVICE_VHR, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

namespace {

// Returns void because ASSERT_EQ can only be used in such functions. The error output is merged
// into the text, so a failure shows what sfdisk said.
void Sfdisk(const std::string &args)
{
    int status = -1;
    const std::string out = vemo::test::ShellOutput("/sbin/sfdisk " + args + " 2>&1", &status);
    ASSERT_EQ(status, 0) << args << ": " << out;
}

// Partition 5 ends at sector 5012287, partition 6 at 8014335.
void VhrTable(const std::string &disk, unsigned long long sectors)
{
    disk_fixtures::MakeImage(disk, sectors * 512);
    Sfdisk("-M1 " + disk);
    // Partition 1 takes sectors 2048 to 10239, so partition 3 begins at 10240.
    Sfdisk("-N1 -o2048 -z8192 -tfd " + disk);
    Sfdisk("-N3 -j0 -z-1 -E " + disk);
    // The gap of 2048 sectors puts the start at 10240 + 2048 = 12288, and 5000000 sectors from
    // there end at 5012287.
    Sfdisk("-N5 -j2048 -z5000000 -tfd " + disk);
    // After the same gap the start is 5012288 + 2048 = 5014336, which gives the end at 8014335.
    Sfdisk("-N6 -j2048 -z3000000 -tfd " + disk);
}

}  // namespace

// A VHR space with two mirrors, on partitions 5 and 6 of sdb and sdc, to be grown with further
// disks. The images need real partition tables because the planner looks up where the partitions
// of the members lie.
class GrowVhrPlan : public SpacePlan {
protected:
    void SetUp() override
    {
        SpacePlan::SetUp();
        // Has to come before VhrTable, which runs /sbin/sfdisk.
        disk_fixtures::InstallBoxSfdisk();
        VhrTable("/dev/sdb", 8014336);   // used up to its end
        VhrTable("/dev/sdc", 11014336);  // 3000000 sectors left behind partition 6
        space_ = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_VHR, "/dev/vg1/lv", "/volume1", "/dev/vg1");
        space_->redundancy = 1;
        space_->pRaidList = RaidList({Raid("/dev/md2", RAID_LEVEL_1, {"/dev/sdb5", "/dev/sdc5"}),
                                      Raid("/dev/md3", RAID_LEVEL_1, {"/dev/sdb6", "/dev/sdc6"})});
    }
    void TearDown() override { space_info_free(space_); }

    // Plans for disks added to space_. Only the new disks go into the list; the disks already in
    // the space are reached through pSpace, and so sdc can turn up in a plan without being listed.
    int Grow(const std::vector<std::string> &disks)
    {
        SzList *list = List(disks);
        SPACE_DISK_INIT_REQ req{};
        req.deviceType = SPACE_DEVICE_VHR;
        req.pDisks = list;
        req.pSpace = space_;
        SPACE_PARTITION *plan = nullptr;
        const int rc = space_disk_data_partition_plan(&req, &plan, &type_);
        got_ = Elements(plan);
        space_partition_list_free(plan);
        VLIBCSzListFree(list);
        return rc;
    }

    SPACE_INFO *space_ = nullptr;
};

// New disks first receive the partitions of the space that fit on them, at the same places. What
// then lies free behind the last partition, on old and new disks alike, is sliced under the next
// number, 7.
TEST_F(GrowVhrPlan, NewDisksTakeThePartitionsTheyReachThenTheRestIsSliced)
{
    SPACE_PART_LAYOUT *layout = nullptr;
    // The return value is the number of places found, one per array here. The array belongs to the
    // caller, who releases it with free.
    ASSERT_EQ(space_disk_data_partition_layout_get(space_, &layout), 2);
    EXPECT_EQ(layout[0].partNo, 5);
    EXPECT_EQ(layout[0].ullStart, 12288u);
    EXPECT_EQ(layout[0].ullEnd, 5012287u);
    EXPECT_EQ(layout[1].partNo, 6);
    EXPECT_EQ(layout[1].ullEnd, 8014335u);
    EXPECT_EQ(layout[1].ullSectors, 3000000u);
    free(layout);

    // sdd ends between partitions 5 and 6; sde reaches past 6 by 6000000.
    disk_fixtures::MakeImage("/dev/sdd", 6000000ull * 512);
    // 14014336 - 8014336 leaves 6000000 sectors behind partition 6.
    disk_fixtures::MakeImage("/dev/sde", 14014336ull * 512);
    ASSERT_EQ(Grow({"/dev/sdd", "/dev/sde"}), 0);
    EXPECT_EQ(type_, SPACE_DATA_PARTITION_LOGICAL);
    // Partition 7 spans what both disks have, the 3000000 of sdc, and comes out as 2971968. The
    // further 3000000 that only sde has are not planned, and sdb has nothing left to offer.
    const std::vector<Elem> want = {
        {5, 5000000, {"/dev/sdd", "/dev/sde"}},
        {6, 3000000, {"/dev/sde"}},
        // What sdc and sde have left: 3000000 and 6000000 sectors.
        {7, 2971968, {"/dev/sdc", "/dev/sde"}},
    };
    EXPECT_EQ(got_, want);

    // A disk reaching neither partition adds nothing.
    disk_fixtures::MakeImage("/dev/sdf", 4000000ull * 512);
    // At 4000000 sectors sdf ends before partition 5 does, at 5012287. The plan still succeeds,
    // with the space left on sdc as its single element.
    ASSERT_EQ(Grow({"/dev/sdf"}), 0);
    EXPECT_EQ(got_, (std::vector<Elem>{{7, 2971968, {"/dev/sdc"}}}));
}

// Partition numbers must run on from 5 without a gap, one per array. A space with one array can
// therefore only use partition 5, and both 2 and 6 are refused.
TEST_F(GrowVhrPlan, ArraysOnPartitionsWithoutAPlaceAreRefused)
{
    vemo::test::SyslogCapture log;
    SPACE_PART_LAYOUT *layout = nullptr;
    // An array on partition 2, and one on partition 6 with no array on 5
    // (its place lies beyond the space's one array).
    for (const char *member : {"/dev/sdb2", "/dev/sdb6"}) {
        SPACE_INFO *s = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_VHR, "/dev/vg2/lv", "/volume2", "/dev/vg2");
        s->pRaidList = RaidList({Raid("/dev/md4", RAID_LEVEL_1, {member})});
        EXPECT_EQ(space_disk_data_partition_layout_get(s, &layout), -1) << member;
        space_info_free(s);
    }
    // Neither failed call handed out an array, so there is nothing to free.
    EXPECT_EQ(layout, nullptr);
    EXPECT_TRUE(log.Contains("Bad partition number: 2"));
    EXPECT_TRUE(log.Contains("Bad partition number: 6"));

    SPACE_INFO *bare = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_VHR, "/dev/vg3/lv", "/volume3", "/dev/vg3");
    EXPECT_EQ(space_disk_data_partition_layout_get(bare, &layout), -1);
    EXPECT_TRUE(log.Contains("Space '/dev/vg3/lv' has no RAID"));
    space_info_free(bare);

    // A partition missing from the member's disk.
    disk_fixtures::MakeImage("/dev/sdd", 8ull << 30);
    // Overwrites the member's path in place with one of the same length, so it fits the buffer.
    strcpy(space_->pRaidList->pInfo->pDisks->szPath, "/dev/sdd5");
    EXPECT_EQ(Grow({"/dev/sdc"}), -1);
    EXPECT_TRUE(log.Contains("Failed to get partition '/dev/sdd5' size"));
    EXPECT_TRUE(got_.empty());
}

namespace {

// Source of a small library that is compiled during the test. It answers only for selector 3, and
// with 0 for a disk it does not know. extern "C" keeps the function names unmangled, so they can
// be looked up by name.
const char *kFakeHa = R"(
#include <stdint.h>
#include <string.h>
extern "C" int HAEnvPathInit(void) { return 0; }
extern "C" uint64_t VEMOHAGetPartitionSize(const char *disk, int selector)
{
    if (selector != 3) return 0;
    if (strcmp(disk, "/dev/sdb") == 0) return 20000000;
    if (strcmp(disk, "/dev/sdc") == 0) return 90000000;
    return 0;
}
)";

}  // namespace

// The HA size only ever lowers the size of a disk: 20000000 replaces 40000000, while 90000000 and
// 0 leave it alone.
TEST_F(SpacePlan, HaPartitionSizeReplacesALargerDiskSize)
{
    const std::vector<std::string> disks = Disks({40000000, 40000000, 40000000});
    vemo::test::WriteFile("/tmp/fakeha.cpp", kFakeHa);
    vemo::test::MakeDirs("/usr/vemo/vemoha/lib");
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.merge_stderr = true;
    std::vector<std::string> argv = vemo::test::SharedLibraryCompiler();
    argv.insert(argv.end(), {"-o", VEMO_HA_LIB_PATH, "/tmp/fakeha.cpp"});
    ASSERT_EQ(vemo::RunCommand(argv, opt), 0) << out;
    // The library and this file, which may be empty, both have to be in place before the sizes are
    // read.
    vemo::test::WriteFile(VEMO_HA_RUNNING_FILE, "");

    SzList *list = List(disks);
    SPACE_DISK_SIZE *sizes = nullptr;
    vemo::test::SyslogCapture log;
    ASSERT_EQ(space_disk_size_enum(list, 7, &sizes), 3);
    // sdb: the HA size; sdc: HA keeps more than the disk has; sdd: none.
    const unsigned long long want[] = {20000000, 40000000, 40000000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sizes[i].szPath, disks[static_cast<size_t>(i)]);
        EXPECT_EQ(sizes[i].ullSize, want[i]) << i;
        EXPECT_EQ(sizes[i].ullAlignedSize, want[i]) << i;
        // The reserve is taken from the lowered size: sdb keeps 20000000 - 9437184 = 10562816 free
        // sectors.
        EXPECT_EQ(sizes[i].ullFree, want[i] - kReserve7) << i;
    }
    EXPECT_TRUE(log.Contains("Change the ullDiskSize from 40000000 => 20000000."));
    free(sizes);

    // The array must be empty on entry.
    SPACE_DISK_SIZE dummy{};
    // Any non-null pointer will do to provoke the refusal. This one points to the stack, so it
    // must not reach free.
    sizes = &dummy;
    EXPECT_EQ(space_disk_size_enum(list, 7, &sizes), -1);
    VLIBCSzListFree(list);
}

// Paths come out in the order of the pushes, and within an element in the order of its disks. A
// number is appended directly to the disk name, and -1 gives the bare disk path.
TEST(SpacePartitionList, DumpGivesEachDisksPartitionPath)
{
    SPACE_PARTITION *plan = nullptr;
    const struct {
        int partNo;
        std::vector<std::string> disks;
    } elements[] = {{3, {"/dev/sda", "/dev/sdb"}}, {-1, {"/dev/sdc"}}, {5, {"/dev/sdga"}}, {12, {"/dev/sdd"}}};
    for (const auto &e : elements) {
        SPACE_PARTITION *p = space_partition_list_alloc();
        ASSERT_NE(p, nullptr);
        p->partNo = e.partNo;
        for (const auto &d : e.disks) VLIBCSzListPush(&p->pDisks, d.c_str());
        // From here the node belongs to the list, and the one space_partition_list_free at the end
        // releases them all.
        ASSERT_EQ(space_partition_list_push(&plan, p), 0);
    }
    SzList *paths = VLIBCSzListAlloc(128);
    ASSERT_EQ(space_partition_dump_2_list(plan, &paths), 0);
    EXPECT_EQ(Items(paths),
              (std::vector<std::string>{"/dev/sda3", "/dev/sdb3", "/dev/sdc", "/dev/sdga5", "/dev/sdd12"}));

    // A path of 16 characters does not fit: refused, not cut.
    VLIBCSzListPush(&plan->next->pDisks, "/dev/sdaaaaaaaaa");
    SzList *more = VLIBCSzListAlloc(128);
    EXPECT_EQ(space_partition_dump_2_list(plan, &more), -1);
    SzList *none = nullptr;
    EXPECT_EQ(space_partition_dump_2_list(plan, &none), -1);
    // A refused push leaves the plan with the caller, so it is still valid for the calls below.
    EXPECT_EQ(space_partition_list_push(nullptr, plan), -1);
    EXPECT_EQ(space_partition_list_push(&plan, nullptr), -1);
    VLIBCSzListFree(paths);
    VLIBCSzListFree(more);
    space_partition_list_free(plan);
}
