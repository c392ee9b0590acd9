// Disk size rules: the reserved sectors, the smallest disk of a space and
// the check of chosen disks. Disks are sparse images at /dev/sdX with real
// partition tables written by the box's sfdisk; member superblocks are
// real 1.2 superblocks read by mdadm.
#include <unistd.h>

#include <string>
#include <vector>

#include "../devices/disk_fixtures.h"
#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_space_task.h"
#include "vlibc_error.h"

using space_fixtures::Raid;
using space_fixtures::RaidList;
using space_fixtures::Space;

namespace {

// Ends of the data partitions 5, 6 and 7 of DataTable(), in bytes.
const uint64_t kEnd5 = 32768ull * 512, kEnd6 = 55296ull * 512, kEnd7 = 77824ull * 512;

// The exit status is asserted with sfdisk's own output in the message. A failed ASSERT leaves only
// this void helper, so the caller carries on and the test is marked as failed.
void Sfdisk(const std::string &args)
{
    int status = -1;
    const std::string out = vemo::test::ShellOutput("/sbin/sfdisk " + args + " 2>&1", &status);
    ASSERT_EQ(status, 0) << args << ": " << out;
}

// A 64 MiB disk with partition 1, an extended partition 3 and logical
// partitions 5, 6 and 7 of 20480 sectors each.
void DataTable(const std::string &disk, unsigned long long bytes = 64ull << 20)
{
    // Each call places its partition after the one before, so the order fixes the offsets that
    // kEnd5 to kEnd7 rely on. Partition 1 covers sectors 2048 to 10240, the extended one starts
    // there, and each logical partition leaves a gap of 2048 sectors. Partition 5 thus ends at
    // 10240 + 2048 + 20480 = 32768, partition 6 at 55296 and partition 7 at 77824.
    disk_fixtures::MakeImage(disk, bytes);
    Sfdisk("-M1 " + disk);
    Sfdisk("-N1 -o2048 -z8192 -tfd " + disk);
    Sfdisk("-N3 -j0 -z-1 -E " + disk);
    for (int n : {5, 6, 7}) Sfdisk("-N" + std::to_string(n) + " -j2048 -z20480 -tfd " + disk);
}

SzList *List(const std::vector<std::string> &items)
{
    // A push may replace the list, which is why it takes the address of l. The caller owns the
    // result and frees it with VLIBCSzListFree.
    SzList *l = VLIBCSzListAlloc(512);
    for (const auto &i : items) VLIBCSzListPush(&l, i.c_str());
    return l;
}

// Asks for the minimum of the whole space when md is null, or of the one array at that path. The
// layout is passed explicitly so that the result does not depend on what is detected on the box.
uint64_t Minimal(SPACE_INFO *space, const char *md = nullptr, int layout = 3)
{
    SPACE_MIN_SIZE_REQ req{space, md, &layout};
    // A start value that none of the tests expects, so a call that reports success without writing
    // the size is noticed.
    uint64_t size = 12345;
    EXPECT_EQ(space_minimal_disk_size_get(&req, &size), 0);
    return size;
}

// All superblocks written for md3 carry this one UUID. It ties sdd6 to the array even when the md
// driver does not list it as a member.
const unsigned char kUuid3[16] = {0x31, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                  0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x03};

}  // namespace

TEST(SpaceReservedSize, TableAndFlags)
{
    int l1 = 1, l2 = 2, l3 = 3, l5 = 5, l6 = 6, l7 = 7, l0 = 0;
    // The expected sectors are sums of the parts asked for: layout 1 with the cylinder flag gives
    // 2634660 + 16096 = 2650756. The align part is the remainder of diskSize divided by 32: 1000
    // gives 8, 1024 gives 0 and 63 gives 31. Asking for alignment without a disk size makes the
    // whole result 0, and the cylinder part is dropped with it.
    const struct {
        int flags;
        uint64_t diskSize;
        const int *layout;
        uint64_t sectors;
    } cases[] = {
        {SPACE_RESERVE_SYSTEM, 0, &l1, 2634660},
        {SPACE_RESERVE_SYSTEM, 0, &l2, 6281415},
        {SPACE_RESERVE_SYSTEM, 0, &l3, 9437184},
        {SPACE_RESERVE_SYSTEM, 0, &l5, 9437184},
        {SPACE_RESERVE_SYSTEM, 0, &l6, 9430155},
        {SPACE_RESERVE_SYSTEM, 0, &l7, 9437184},
        {SPACE_RESERVE_SYSTEM, 0, &l0, 9437184},
        {SPACE_RESERVE_SYSTEM | SPACE_RESERVE_CYLINDER, 0, &l1, 2650756},
        {SPACE_RESERVE_CYLINDER, 0, nullptr, 16096},
        {SPACE_RESERVE_ALIGN, 1000, nullptr, 8},
        {SPACE_RESERVE_ALIGN, 1024, nullptr, 0},
        {SPACE_RESERVE_ALIGN | SPACE_RESERVE_SYSTEM | SPACE_RESERVE_CYLINDER, 63, &l6, 9430155 + 16096 + 31},
        {SPACE_RESERVE_ALIGN | SPACE_RESERVE_CYLINDER, 0, nullptr, 0},  // no disk size: failure
        {0, 0, nullptr, 0},
    };
    for (const auto &c : cases) {
        SPACE_RESERVED_SIZE_REQ req{c.flags, c.diskSize, c.layout};
        EXPECT_EQ(space_disk_reserved_size_get(&req), c.sectors) << c.flags << " " << c.diskSize;
    }
    // A null request returns 0 as well, so a caller cannot tell a failure from a request that
    // reserves nothing.
    EXPECT_EQ(space_disk_reserved_size_get(nullptr), 0u);
    // Without a layout the system's is read: nothing recognised is 7.
    disk_fixtures::WritePortConfig();
    SPACE_RESERVED_SIZE_REQ sys{SPACE_RESERVE_SYSTEM, 0, nullptr};
    EXPECT_EQ(space_disk_reserved_size_get(&sys), 9437184u);
}

TEST(SpaceMinimalSize, ArraysAddTheirReservesBelowMd100)
{
    // Sizes here are in bytes while the reserve table counts sectors, hence the factor 512:
    // 9437184 sectors are 4.5 GiB.
    const uint64_t M = 3ull << 30;
    const uint64_t sys3 = 9437184ull * 512;
    RAID_INFO *md2 = Raid("/dev/md2", RAID_LEVEL_5, {"/dev/sda3", "/dev/sdb3", "/dev/sdc3"});
    RAID_INFO *md101 = Raid("/dev/md101", RAID_LEVEL_1, {"/dev/sdd", "/dev/sde"});
    RAID_INFO *md3 = Raid("/dev/md3", RAID_LEVEL_0, {"/dev/sda4", "/dev/sdb4"});  // member size 0
    md2->ullMemberSize = M;
    md101->ullMemberSize = M + (1ull << 30);

    SPACE_INFO *raid = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md2", "/volume1");
    raid->pRaidList = RaidList({md3, md2});
    // md3 comes first in the list with member size 0 and must not pull the minimum down to 0. The
    // result is md2's 3 GiB plus 65536 bytes plus the system partitions.
    EXPECT_EQ(Minimal(raid), M + 65536 + sys3);
    int layout1 = 1;
    EXPECT_EQ(Minimal(raid, nullptr, layout1), M + 65536 + 2634660ull * 512);
    EXPECT_EQ(Minimal(raid, "/dev/md3"), 0u) << "member size 0 counts nothing";

    SPACE_INFO *high = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_MD_HIGH, "/dev/md101", "/volume2");
    high->pRaidList = RaidList({md101});
    // md101 gets the 65536 bytes but no system partitions, unlike md2 above.
    EXPECT_EQ(Minimal(high), M + (1ull << 30) + 65536);

    // Both sides of 100: the smallest; one array asked for by its path.
    RAID_INFO *md2b = raid_info_dup(md2);
    // The mixed space gets copies because raid and high hold the originals and all these spaces
    // are freed at the end. It also keeps the change to md101b below away from the array in high.
    RAID_INFO *md101b = raid_info_dup(md101);
    SPACE_INFO *mixed = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_MD_MIXED, "/dev/vg1/lv", "/volume3");
    mixed->pRaidList = RaidList({md101b, md2b});
    // The smallest total wins, not the smallest member. md2b has the smaller member, but with its
    // reserves it needs 7.5 GiB and 64 KiB, while md101b needs only 4 GiB and 64 KiB.
    EXPECT_EQ(Minimal(mixed), M + (1ull << 30) + 65536);
    md101b->ullMemberSize = 1ull << 30;
    EXPECT_EQ(Minimal(mixed), (1ull << 30) + 65536);
    EXPECT_EQ(Minimal(mixed, "/dev/md2"), M + 65536 + sys3);

    SPACE_INFO *basic = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_BASIC, "/dev/sdb3", "/volume4");
    // A basic space without arrays succeeds with 0, meaning that it sets no minimum.
    EXPECT_EQ(Minimal(basic), 0u);

    RAID_INFO *cacheRaid = Raid("/dev/md5", RAID_LEVEL_1, {"/dev/sdf3"});
    cacheRaid->ullMemberSize = 1ull << 30;
    SPACE_INFO *cache = Space(SPACE_TYPE_SSD_CACHE, SPACE_DEVICE_RAID, "/dev/md5", "/volume1");
    cache->pRaidList = RaidList({cacheRaid});
    // A cache adds 256 bytes to the usual 65536 and leaves out the system partitions, although md5
    // is numbered below 100.
    EXPECT_EQ(Minimal(cache), (1ull << 30) + 256 + 65536);

    // A cache without arrays is an error, unlike the basic space above. The size starts at 1 to
    // show that the failing call resets it to 0, and the error code is cleared so that an old one
    // cannot satisfy the check.
    SPACE_INFO *bare = Space(SPACE_TYPE_SSD_CACHE, SPACE_DEVICE_RAID, "/dev/md6", "/volume1");
    SPACE_MIN_SIZE_REQ req{bare, nullptr, nullptr};
    uint64_t size = 1;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(space_minimal_disk_size_get(&req, &size), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(size, 0u);
    SPACE_MIN_SIZE_REQ none{nullptr, nullptr, nullptr};
    EXPECT_EQ(space_minimal_disk_size_get(&none, &size), -1);
    for (SPACE_INFO *s : {raid, high, mixed, basic, cache, bare}) space_info_free(s);
}

class VhrMinimalSize : public ::testing::Test {
protected:
    // A skip leaves SetUp at once and the test body does not run, but TearDown still does, with
    // space_ null. The tables are written anew for each test, so a test may overwrite a disk image
    // freely.
    void SetUp() override
    {
        if (access("/sbin/mdadm", X_OK) != 0) GTEST_SKIP() << "mdadm is not installed";
        disk_fixtures::WritePortConfig();
        disk_fixtures::InstallBoxSfdisk();
        for (const char *d : {"/dev/sdb", "/dev/sdc", "/dev/sdd"}) DataTable(d);
    }
    void TearDown() override { space_info_free(space_); }

    // /dev/vg1 over md2 (partitions 5 of sdb, sdc, sdd), md3 (partitions 6
    // of sdb and sdc: sdd6 is missing from it) and md4 (partitions 7 of sdb
    // and sdd).
    void Build(int spaceStatus)
    {
        // The three array pointers stay valid after they are linked into space_. Tests use them to
        // change states and paths after Build and must not free them, as TearDown releases the
        // space.
        md2_ = Raid("/dev/md2", RAID_LEVEL_5, {"/dev/sdb5", "/dev/sdc5", "/dev/sdd5"});
        md3_ = Raid("/dev/md3", RAID_LEVEL_5, {"/dev/sdb6", "/dev/sdc6"});
        md4_ = Raid("/dev/md4", RAID_LEVEL_1, {"/dev/sdb7", "/dev/sdd7"});
        for (RAID_INFO *r : {md2_, md3_, md4_}) r->status = RAID_STATUS_NORMAL;
        space_ = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_VHR, "/dev/vg1/lv", "/volume1", "/dev/vg1");
        space_->status = spaceStatus;
        space_->pRaidList = RaidList({md2_, md3_, md4_});
    }

    // md3 as the md driver shows it, with real superblocks on its members.
    void Md3OnDisks(bool sddCarriesIt)
    {
        // The driver's view has slots 0 and 1 filled and one of three devices missing.
        md_fixtures::Array a;
        a.num = 3;
        a.level = "raid5";
        a.raidDisks = 3;
        a.degraded = 1;
        a.members = {{"sdb6", "in_sync", "0"}, {"sdc6", "in_sync", "1"}};
        md_fixtures::WriteArray(a);
        md_fixtures::WriteSuperblock12("/dev/sdb6", kUuid3, 3, 5, 3, 0);
        md_fixtures::WriteSuperblock12("/dev/sdc6", kUuid3, 3, 5, 3, 1);
        // sdd6 gets the superblock of the third slot without being in the member list above. This
        // is the trace of a disk that dropped out of the array but is still plugged in.
        if (sddCarriesIt) md_fixtures::WriteSuperblock12("/dev/sdd6", kUuid3, 3, 5, 3, 2);
    }

    SPACE_INFO *space_ = nullptr;
    RAID_INFO *md2_ = nullptr, *md3_ = nullptr, *md4_ = nullptr;
};

TEST_F(VhrMinimalSize, HealthySpaceTakesTheHighestPartition)
{
    Build(0);
    // With nothing degraded every array counts, and md4's partition 7 ends last.
    EXPECT_EQ(Minimal(space_), kEnd7);
    // A member path that does not parse skips its array.
    strcpy(md4_->pDisks->szPath, "/dev/sdb");
    // Only md4's first member was changed and sdd7 is still valid, yet the whole array is left
    // out, so the end of partition 6 is now the highest.
    EXPECT_EQ(Minimal(space_), kEnd6);
}

TEST_F(VhrMinimalSize, FaultyMemberNamesTheMissingDisk)
{
    // The flag on the space and the status of the array are set separately, and the degraded tests
    // set both.
    Build(SPACE_STATUS_RAID_DEGRADED);
    md2_->status = RAID_STATUS_DEGRADED;
    md2_->pDisks->next->state = RAID_DISK_FAULTY;  // sdc5
    // sdc lies in md2 and md3, not in md4.
    EXPECT_EQ(Minimal(space_), kEnd6);
}

TEST_F(VhrMinimalSize, DiskCarryingTheArraysSuperblockIsTheMissingOne)
{
    Md3OnDisks(true);
    Build(SPACE_STATUS_RAID_DEGRADED);
    md3_->status = RAID_STATUS_DEGRADED;
    // sdd left md3 but carries its superblock; it lies in md4 too.
    EXPECT_EQ(Minimal(space_), kEnd7);
}

TEST_F(VhrMinimalSize, WithoutMissingDiskOnlyDegradedArraysCount)
{
    Md3OnDisks(false);
    Build(SPACE_STATUS_RAID_DEGRADED);
    md3_->status = RAID_STATUS_DEGRADED;
    // No disk can be named as missing here, so md4 with its higher end is left out and md3 alone
    // decides.
    EXPECT_EQ(Minimal(space_), kEnd6);
}

TEST_F(VhrMinimalSize, ExpansionByADiskOfAMembersSizePassesBelowTheMinimum)
{
    // sdc is smaller than the end of md4's partition on sdb.
    disk_fixtures::MakeImage("/dev/sdc", 36ull << 20);
    disk_fixtures::MakeImage("/dev/sde", 36ull << 20);
    disk_fixtures::MakeImage("/dev/sdf", (36ull << 20) + 512);
    disk_fixtures::MakeImage("/dev/sdg", 64ull << 20);
    Build(0);
    // Makes sure that sde and sdf really lie below the minimum. 36 MiB is 37748736 bytes and kEnd7
    // is 39845888, so sde can only pass by matching the size of member sdc.
    ASSERT_GT(kEnd7, (36ull << 20) + 512);
    // The result is 0 when the disks are large enough, 1 when one is too small and -1 on failure.
    // sdf shows that the match with a member must be exact: one extra sector loses the exception
    // without reaching the minimum.
    const struct {
        int task;
        const char *disk;
        int rc;
    } cases[] = {
        {SPACE_TASK_EXPAND, "/dev/sde", 0},                                       // the size of member sdc
        {SPACE_TASK_EXPAND, "/dev/sdf", 1},                                       // a sector more, still below
        {SPACE_TASK_EXPAND, "/dev/sdg", 0},  {SPACE_TASK_REPAIR, "/dev/sde", 1},  // only an expansion compares members
        {SPACE_TASK_EXPAND, "/dev/sdh", -1},                                      // no such disk
    };
    for (const auto &c : cases) {
        SzList *disks = List({c.disk});
        EXPECT_EQ(space_disk_is_size_enough_for_action(c.task, space_, disks), c.rc) << c.task << " " << c.disk;
        VLIBCSzListFree(disks);
    }
}

TEST(SpaceSizeEnough, RaidSpaceOnTheSystemLayout)
{
    disk_fixtures::WritePortConfig();
    disk_fixtures::InstallBoxSfdisk();
    RAID_INFO *md2 = Raid("/dev/md2", RAID_LEVEL_1, {"/dev/sda3", "/dev/sdb3"});
    md2->ullMemberSize = 1ull << 20;
    SPACE_INFO *space = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md2", "/volume1");
    space->pRaidList = RaidList({md2});
    // Layout 7 (nothing recognised): 9437184 sectors of system partitions.
    const uint64_t minimal = (1ull << 20) + 65536 + 9437184ull * 512;
    // The two images lie on either side of the limit: exactly 4832952320 bytes fits and one sector
    // less does not.
    disk_fixtures::MakeImage("/dev/sdc", minimal);
    disk_fixtures::MakeImage("/dev/sdd", minimal - 512);
    SzList *fits = List({"/dev/sdc"});
    SzList *small = List({"/dev/sdc", "/dev/sdd"});
    EXPECT_EQ(space_disk_is_size_enough_for_action(SPACE_TASK_EXPAND, space, fits), 0);
    // One disk that is too small fails the whole list, even though sdc in front of it fits.
    EXPECT_EQ(space_disk_is_size_enough_for_action(SPACE_TASK_EXPAND, space, small), 1);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(space_disk_is_size_enough_for_action(SPACE_TASK_EXPAND, nullptr, fits), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);

    SPACE_INFO *basic = Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_BASIC, "/dev/sdb3", "/volume2");
    // The same list passes for a basic space, whose minimum is 0.
    EXPECT_EQ(space_disk_is_size_enough_for_action(SPACE_TASK_EXPAND, basic, small), 0);
    VLIBCSzListFree(fits);
    VLIBCSzListFree(small);
    space_info_free(space);
    space_info_free(basic);
}
