// Disk initialisation on image disks: tables written by the box's sfdisk
// (with partition nodes on loop devices) and checked with Debian's sfdisk
// --dump; /dev/md0 and /dev/md1 are arrays of the stand-in mdadm.
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../devices/disk_fixtures.h"
#include "../devices/ebox_fixtures.h"
#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_disk.h"
#include "vemo_partition.h"
#include "vemo_space_init.h"
#include "vlibc_error.h"

using namespace vemo::test;
using space_fixtures::Items;

namespace {

// 12 GiB: room for the system partitions of layout 7 and 10000000 free
// sectors behind them.
constexpr unsigned long long kDiskBytes = (9437184ull + 10000000ull) * 512;

// Start and size are in sectors. The type stays a string because the dump gives it as hex digits,
// so tests compare it with "fd", "f" or "83".
struct Part {
    unsigned long long start = 0, size = 0;
    std::string type;
};

// The table of a disk by partition number, from Debian's sfdisk --dump.
std::map<int, Part> Table(const std::string &disk)
{
    std::map<int, Part> parts;
    std::istringstream in(ShellOutput(std::string(disk_fixtures::kRealSfdisk) + " --dump " + disk + " 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) {
        // Header lines such as "label: dos" or "device: /dev/sdb" do not have the disk's path at
        // position 0, so this prefix test drops them. A disk without a table gives no matching
        // line and therefore an empty map, not an error.
        if (line.rfind(disk, 0) != 0) continue;
        Part p;
        char type[16] = "";
        const size_t colon = line.find(" : ");
        // A row counts when sscanf fills all three fields. A blank in the format matches any run
        // of blanks, which absorbs the column padding, and %15 leaves one byte of type[16] for the
        // terminating zero.
        if (colon == std::string::npos ||
            sscanf(line.c_str() + colon, " : start= %llu, size= %llu, type=%15[0-9a-f]", &p.start, &p.size, type) != 3)
            continue;
        p.type = type;
        // The key is the text between the disk's path and " : ", so "/dev/sdb5 : start=..." is
        // filed under 5.
        parts[std::stoi(line.substr(disk.size(), colon - disk.size()))] = p;
    }
    return parts;
}

// A map iterates in key order, so the numbers come out ascending and can be compared with a
// literal list whatever the order of the dump.
std::vector<int> Numbers(const std::map<int, Part> &table)
{
    std::vector<int> n;
    for (const auto &[k, v] : table) n.push_back(k);
    return n;
}

// The caller owns the list and frees it with VLIBCSzListFree. The push takes the address of l, so
// the pointer to hand on is the one left after the last push.
SzList *List(const std::vector<std::string> &items)
{
    SzList *l = VLIBCSzListAlloc(512);
    for (const auto &i : items) VLIBCSzListPush(&l, i.c_str());
    return l;
}

// Members of an array as the md code reads them.
std::vector<std::string> Members(const char *md, int *raidDisks = nullptr)
{
    RAID_INFO *info = nullptr;
    std::vector<std::string> out;
    // Success is reported as 1. Otherwise the result is an empty vector and *raidDisks keeps what
    // the caller put there, so a counter started at 0 fails a later comparison with 4.
    if (raid_info_get(md, &info) != 1) return out;
    for (const RAID_DISK *d = info->pDisks; d; d = d->next) out.push_back(d->szPath);
    if (raidDisks) *raidDisks = info->raidDisks;
    raid_info_free(info);
    // Sorted so that callers can compare with a fixed list without depending on the order in which
    // the md code links the members.
    std::sort(out.begin(), out.end());
    return out;
}

// Builds a RAID 1 with a 0.90 superblock whose device count equals the number of members: one disk
// gives an array of one device, not a degraded one of two. ASSERT_EQ returns from this helper
// alone, so after a failure the calling test still runs on.
void CreateArray(const char *md, const std::vector<std::string> &members)
{
    SzList *devices = List(members);
    const int version[2] = {0, 90};
    RAID_CREATE_INFO c{md, version, RAID_LEVEL_1, 0, static_cast<int32_t>(members.size()), 0, devices, 0};
    ASSERT_EQ(raid_create(&c), 0) << md;
    VLIBCSzListFree(devices);
}

// A RAID box of four bays (sda-sdd internal, sdg an eSATA port with an
// expansion unit holding sdga); /dev/sda carries the system arrays.
class DiskInit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The masks count bits from sda: 0xf is bits 0 to 3, sda to sdd, and 0xc0 is bits 6 and 7,
        // sdg and sdh. The maxdisks value of 4 is also the device count the system arrays are
        // expected to have after a join.
        WriteFile("/etc.defaults/vemoinfo.conf",
                  "internalportcfg=\"0xf\"\nesataportcfg=\"0xc0\"\nusbportcfg=\"0x30000\"\n"
                  "supportraid=\"yes\"\nmaxdisks=\"4\"\n");
        WriteFile("/etc/vemoinfo.conf", "swap_disks=\"1 2 3\"\n");  // sda, sdb, sdc
        disk_fixtures::InstallBoxSfdisk();
        AddLoopDevices();
        md_fixtures::InstallMdadmStandin();
        // A header without rows, so that code reading /proc/partitions finds none of the disks of
        // the machine the test runs on.
        BindFileOver("/proc/partitions", "major minor  #blocks  name\n\n");
        // Tests that need sdd or sdga create those images themselves. Until then the fourth bay
        // counts as empty.
        for (const char *d : {"/dev/sda", "/dev/sdb", "/dev/sdc"}) disk_fixtures::MakeImage(d, kDiskBytes);
    }

    // Brings the box to its installed state and has to run before any join, because the joins add
    // to md0 and md1 as they exist. Partition 1 of each given disk goes into md0 and partition 2
    // into md1, and both arrays start with exactly as many devices as disks were given.
    void SystemArraysOn(const std::vector<std::string> &disks)
    {
        std::vector<std::string> roots, swaps;
        for (const std::string &d : disks) {
            ASSERT_EQ(space_disk_sys_partition_create(d.c_str()), 0) << d;
            roots.push_back(d + "1");
            swaps.push_back(d + "2");
        }
        CreateArray("/dev/md0", roots);
        CreateArray("/dev/md1", swaps);
    }
};

}  // namespace

TEST_F(DiskInit, NewDisksGetSystemPartitionsJoinTheSystemArraysAndTheirDataPartition)
{
    SystemArraysOn({"/dev/sda"});
    // Old partitions on sdb go.
    disk_fixtures::MakeImage("/dev/sdb", kDiskBytes);
    // ShellOutput returns text, so the trailing echo makes the exit status visible: "ok" appears
    // only if both sfdisk calls succeed. The leftover partition has 100000 sectors and type 83,
    // which differs from what the checks below expect of partition 1.
    ASSERT_EQ(ShellOutput("/sbin/sfdisk -M1 /dev/sdb && /sbin/sfdisk -N1 -o2048 -z100000 -t83 /dev/sdb && echo ok"),
              "ok\n");

    SzList *disks = List({"/dev/sdb", "/dev/sdc"});
    int level = RAID_LEVEL_5;
    SPACE_DISK_INIT_REQ req{};
    req.deviceType = SPACE_DEVICE_RAID;
    req.pDisks = disks;
    // The level is passed by pointer, so a request can leave it out. The VHR requests further down
    // keep it null.
    req.pRaidLevel = &level;
    SzList *paths = nullptr;
    SPACE_PARTITION *plan = nullptr;
    ASSERT_EQ(space_disk_init(&req, &paths, &plan), 0);
    EXPECT_EQ(Items(paths), (std::vector<std::string>{"/dev/sdb3", "/dev/sdc3"}));
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->partNo, 3);

    // sda was partitioned by the same code in SystemArraysOn, so it serves as the reference layout
    // and the test needs no fixed sector numbers for partitions 1 and 2.
    const auto sda = Table("/dev/sda");
    for (const char *d : {"/dev/sdb", "/dev/sdc"}) {
        const auto t = Table(d);
        ASSERT_EQ(Numbers(t), (std::vector<int>{1, 2, 3})) << d;
        EXPECT_EQ(t.at(1).start, sda.at(1).start) << d;
        EXPECT_EQ(t.at(1).size, sda.at(1).size) << d;
        EXPECT_EQ(t.at(1).type, "fd") << d;
        EXPECT_EQ(t.at(2).size, sda.at(2).size) << d;
        EXPECT_GE(t.at(3).start, sda.at(2).start + sda.at(2).size) << d;
        // Partition 3 has to end on the last sector of the disk, 9437184 + 10000000 = 19437184, so
        // no tail is left unused.
        EXPECT_EQ(t.at(3).start + t.at(3).size, kDiskBytes / 512) << d;
    }
    // Both system arrays now have a device for every bay, and the new disks
    // are members.
    int rootDisks = 0, swapDisks = 0;
    EXPECT_EQ(Members("/dev/md0", &rootDisks), (std::vector<std::string>{"/dev/sda1", "/dev/sdb1", "/dev/sdc1"}));
    EXPECT_EQ(Members("/dev/md1", &swapDisks), (std::vector<std::string>{"/dev/sda2", "/dev/sdb2", "/dev/sdc2"}));
    // This is the number of device slots, not of members: sda, sdb and sdc fill three, and the
    // fourth stays open for the empty bay. Before the join the arrays had one slot.
    EXPECT_EQ(rootDisks, 4);
    EXPECT_EQ(swapDisks, 4);
    // Debian's mdadm reads the superblock on sdc1 itself, which shows that the new count of 4 also
    // reached the disk of a member that had just been added.
    EXPECT_NE(ShellOutput(std::string(md_fixtures::kDebianMdadm) + " -E /dev/sdc1").find("Raid Devices : 4"),
              std::string::npos);

    // Run again on a member: nothing to repair, the tables stay.
    const auto before = Table("/dev/sdb");
    SzList *again = List({"/dev/sdb"});
    EXPECT_EQ(space_disk_sys_partition_create_join(again), 0);
    EXPECT_EQ(Table("/dev/sdb").size(), before.size());
    VLIBCSzListFree(again);
    VLIBCSzListFree(paths);
    VLIBCSzListFree(disks);
    space_partition_list_free(plan);
}

TEST_F(DiskInit, AMemberMissingFromTheRootArrayIsAddedBack)
{
    SystemArraysOn({"/dev/sda", "/dev/sdb"});
    ASSERT_EQ(raid_remove_disk("/dev/md0", "/dev/sdb1", 1), 0);
    // Confirms that the removal took effect. Without it the test could pass although the join did
    // nothing.
    ASSERT_EQ(Members("/dev/md0"), (std::vector<std::string>{"/dev/sda1"}));
    const auto before = Table("/dev/sdb");

    // sdb is still in md1, so it keeps its partitions and only partition 1
    // goes back into md0.
    SzList *disks = List({"/dev/sdb"});
    ASSERT_EQ(space_disk_sys_partition_create_join(disks), 0);
    EXPECT_EQ(Members("/dev/md0"), (std::vector<std::string>{"/dev/sda1", "/dev/sdb1"}));
    EXPECT_EQ(Members("/dev/md1"), (std::vector<std::string>{"/dev/sda2", "/dev/sdb2"}));
    EXPECT_EQ(Numbers(Table("/dev/sdb")), Numbers(before));
    VLIBCSzListFree(disks);
}

TEST_F(DiskInit, ExpansionUnitDiskGetsSystemPartitionsButJoinsNoArray)
{
    SystemArraysOn({"/dev/sda"});
    ebox_fixtures::SupportUnits();
    WriteFile("/tmp/eunitseq", "eunitseq=\"sdga\"\n");
    ebox_fixtures::Chip chip;
    // The chip's host number and the one given to SetAnswers must agree, as both describe the same
    // unit.
    chip.host = 3;
    chip.deviceid = ebox_fixtures::DeviceIdOf("ZK12B");
    chip.unique = "ZK12B";
    chip.disks = {"/dev/sdga"};
    ebox_fixtures::WriteChip(chip);
    ebox_fixtures::SetAnswers(3, {{0x900, 0x20}});
    DISK_PATH_INFO where{};
    ASSERT_EQ(disk_path_parse("/dev/sdga", &where), 0);
    // The test depends on sdga being seen as a disk of an expansion unit. If it were taken for an
    // internal disk, the checks below would say nothing about the rule under test.
    ASSERT_EQ(where.container, DISK_CONTAINER_EUNIT);

    disk_fixtures::MakeImage("/dev/sdga", kDiskBytes);
    // The expansion disk comes first, so the test also shows that passing it over does not stop
    // sdb behind it from joining both arrays.
    SzList *disks = List({"/dev/sdga", "/dev/sdb"});
    ASSERT_EQ(space_disk_sys_partition_create_join(disks), 0);
    EXPECT_EQ(Numbers(Table("/dev/sdga")), (std::vector<int>{1, 2}));
    EXPECT_EQ(Members("/dev/md0"), (std::vector<std::string>{"/dev/sda1", "/dev/sdb1"}));
    EXPECT_EQ(Members("/dev/md1"), (std::vector<std::string>{"/dev/sda2", "/dev/sdb2"}));
    VLIBCSzListFree(disks);
}

TEST_F(DiskInit, WholeDiskPlansMakeNoPartitions)
{
    SystemArraysOn({"/dev/sda"});
    SzList *disks = List({"/dev/sdb", "/dev/sdc"});
    int level = RAID_LEVEL_1;
    SPACE_DISK_INIT_REQ req{};
    req.deviceType = SPACE_DEVICE_MD_HIGH;
    req.pDisks = disks;
    req.pRaidLevel = &level;
    SzList *paths = nullptr;
    ASSERT_EQ(space_disk_init(&req, &paths, nullptr), 0);
    // For this device type the returned paths are the disks themselves, with no partition number.
    // A null plan pointer is accepted when the caller does not want the plan.
    EXPECT_EQ(Items(paths), (std::vector<std::string>{"/dev/sdb", "/dev/sdc"}));
    // The fresh image never had a table and still has none, so sfdisk prints no rows for it.
    EXPECT_TRUE(Table("/dev/sdb").empty());
    EXPECT_EQ(Members("/dev/md0"), (std::vector<std::string>{"/dev/sda1"}));
    VLIBCSzListFree(paths);
    VLIBCSzListFree(disks);
}

TEST_F(DiskInit, VhrDisksGetLogicalPartitionsUpToFifteen)
{
    SystemArraysOn({"/dev/sda"});
    SzList *disks = List({"/dev/sdb", "/dev/sdc"});
    SPACE_DISK_INIT_REQ req{};
    req.redundancy = 1;
    req.deviceType = SPACE_DEVICE_VHR;
    req.pDisks = disks;
    SzList *paths = nullptr;
    ASSERT_EQ(space_disk_init(&req, &paths, nullptr), 0);
    // In an MBR table logical partitions are numbered from 5, inside an extended one. Here number
    // 3 is that container, with type f, and number 4 stays unused.
    EXPECT_EQ(Items(paths), (std::vector<std::string>{"/dev/sdb5", "/dev/sdc5"}));
    for (const char *d : {"/dev/sdb", "/dev/sdc"}) {
        const auto t = Table(d);
        ASSERT_EQ(Numbers(t), (std::vector<int>{1, 2, 3, 5})) << d;
        EXPECT_EQ(t.at(3).type, "f") << d;
        EXPECT_EQ(t.at(5).size, 9976320u) << d;
        EXPECT_EQ(t.at(5).type, "fd") << d;
    }
    VLIBCSzListFree(paths);

    // An element numbered 16 ends the work: neither it nor 7 behind it is
    // made.
    disk_fixtures::MakeImage("/dev/sdd", kDiskBytes);
    ASSERT_EQ(space_disk_sys_partition_create("/dev/sdd"), 0);
    SPACE_PARTITION *plan = nullptr;
    // 7 stands behind 16 on purpose: if the code merely skipped 16, partition 7 would appear in
    // the table.
    for (int n : {5, 6, 16, 7}) {
        SPACE_PARTITION *e = space_partition_list_alloc();
        e->partNo = n;
        e->ullSectors = 4096;
        VLIBCSzListPush(&e->pDisks, "/dev/sdd");
        space_partition_list_push(&plan, e);
    }
    // Stopping at 16 still counts as success. The system step made partitions 1 and 2, so the
    // extended partition 3 seen below comes from this call.
    ASSERT_EQ(space_disk_data_partition_create(SPACE_DATA_PARTITION_LOGICAL, plan), 0);
    const auto sdd = Table("/dev/sdd");
    EXPECT_EQ(Numbers(sdd), (std::vector<int>{1, 2, 3, 5, 6}));
    EXPECT_EQ(sdd.at(6).size, 4096u);
    space_partition_list_free(plan);
    VLIBCSzListFree(disks);
}

TEST_F(DiskInit, GrowingAVhrSpaceKeepsThePartitionsOfItsDisks)
{
    SystemArraysOn({"/dev/sda"});
    // sdb and sdc carry the space: partitions 5 and 6; sdc has room behind.
    for (const auto &[disk, sectors] :
         {std::pair<std::string, unsigned long long>{"/dev/sdb", 18014336}, {"/dev/sdc", 21014336}}) {
        // The partitions made below need 2048 + 8192 + 2048 + 15000000 + 2048 + 3000000 = 18014336
        // sectors. That fills sdb to its last sector and leaves sdc with 21014336 - 18014336 =
        // 3000000.
        disk_fixtures::MakeImage(disk, sectors * 512);
        // The order matters: the extended partition 3 must exist before the logical partitions 5
        // and 6 can be placed in it. No partition 2 is made, which is why the final list for sdc
        // has none.
        for (const std::string args : {"-M1", "-N1 -o2048 -z8192 -tfd", "-N3 -j0 -z-1 -E", "-N5 -j2048 -z15000000 -tfd",
                                       "-N6 -j2048 -z3000000 -tfd"})
            ASSERT_EQ(ShellOutput("/sbin/sfdisk " + args + " " + disk + " && echo ok"), "ok\n") << args;
    }
    SPACE_INFO *space =
        space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_VHR, "/dev/vg1/lv", "/volume1", "/dev/vg1");
    space->redundancy = 1;
    space->pRaidList =
        space_fixtures::RaidList({space_fixtures::Raid("/dev/md2", RAID_LEVEL_1, {"/dev/sdb5", "/dev/sdc5"}),
                                  space_fixtures::Raid("/dev/md3", RAID_LEVEL_1, {"/dev/sdb6", "/dev/sdc6"})});
    const auto sdcBefore = Table("/dev/sdc");

    // The new disk reaches neither partition; only sdc and it have room
    // left, so the plan is one new partition 7 over sdc alone.
    disk_fixtures::MakeImage("/dev/sdd", 12000000ull * 512);
    SzList *disks = List({"/dev/sdd"});
    SPACE_DISK_INIT_REQ req{};
    req.deviceType = SPACE_DEVICE_VHR;
    req.pDisks = disks;
    req.pSpace = space;
    SzList *paths = nullptr;
    ASSERT_EQ(space_disk_init(&req, &paths, nullptr), 0);
    // The request names sdd alone, yet the result is a path on sdc: when a space is given, its
    // present disks take part in the plan too. On sdd the system partitions leave 12000000 -
    // 9437184 = 2562816 sectors, too few for a copy of partition 5 or 6.
    EXPECT_EQ(Items(paths), (std::vector<std::string>{"/dev/sdc7"}));
    const auto sdc = Table("/dev/sdc");
    ASSERT_EQ(Numbers(sdc), (std::vector<int>{1, 3, 5, 6, 7}));
    EXPECT_EQ(sdc.at(5).start, sdcBefore.at(5).start);
    EXPECT_EQ(sdc.at(6).size, sdcBefore.at(6).size);
    // Slightly less than the 3000000 sectors that were free behind partition 6 on sdc.
    EXPECT_EQ(sdc.at(7).size, 2971968u);
    EXPECT_EQ(Numbers(Table("/dev/sdd")), (std::vector<int>{1, 2}));
    VLIBCSzListFree(paths);
    VLIBCSzListFree(disks);
    space_info_free(space);
}

TEST_F(DiskInit, SsdCacheDisksLeaveTheSystemArrays)
{
    SystemArraysOn({"/dev/sda", "/dev/sdb"});
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xf\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x30000\"\n"
              "supportraid=\"yes\"\nmaxdisks=\"4\"\nsupport_config_swap=\"yes\"\n");
    WriteFile("/etc/vemoinfo.conf", "swap_disks=\"1 2\"\n");

    // Taking both disks would leave md0 without a member: refused before
    // either disk changes.
    const auto sdaBefore = Table("/dev/sda"), sdbBefore = Table("/dev/sdb");
    // sdb comes first and could leave on its own, so the refusal has to come from looking at the
    // whole list before the first change. The message names sda, the disk that would empty md0.
    SzList *both = List({"/dev/sdb", "/dev/sda"});
    SzList *paths = nullptr;
    SyslogCapture log;
    EXPECT_EQ(space_ssd_cache_disk_init(both, &paths), -1);
    EXPECT_TRUE(log.Contains("Not enough root device. Can't remove [/dev/sda] from md0"));
    // A refused call leaves the output pointer alone, so there is nothing to free.
    EXPECT_EQ(paths, nullptr);
    EXPECT_EQ(Table("/dev/sda").size(), sdaBefore.size());
    EXPECT_EQ(Table("/dev/sdb").size(), sdbBefore.size());
    EXPECT_EQ(Members("/dev/md0").size(), 2u);
    VLIBCSzListFree(both);

    SzList *one = List({"/dev/sdb"});
    ASSERT_EQ(space_ssd_cache_disk_init(one, &paths), 0);
    EXPECT_EQ(Items(paths), (std::vector<std::string>{"/dev/sdb1"}));
    const auto t = Table("/dev/sdb");
    ASSERT_EQ(Numbers(t), (std::vector<int>{1}));
    // The old partitions 1 and 2 are gone and number 1 is used again, now for one partition from
    // sector 256 to the end of the disk: 19437184 - 256 = 19436928 sectors.
    EXPECT_EQ(t.at(1).start, 256u);
    EXPECT_EQ(t.at(1).start + t.at(1).size, kDiskBytes / 512);
    EXPECT_EQ(t.at(1).type, "fd");
    EXPECT_EQ(Members("/dev/md0"), (std::vector<std::string>{"/dev/sda1"}));
    EXPECT_EQ(Members("/dev/md1"), (std::vector<std::string>{"/dev/sda2"}));
    // Disk number 2 is sdb, so "1 2" must shrink to "1". A missing file becomes an empty string
    // and fails the search.
    EXPECT_NE(ReadFile("/etc/vemoinfo.conf").value_or("").find("swap_disks=\"1\""), std::string::npos);
    VLIBCSzListFree(paths);

    // The last member of md0 is refused, and sda keeps its table.
    SzList *last = List({"/dev/sda"});
    // The list it pointed to has just been freed, so the pointer is cleared before it is passed in
    // again.
    paths = nullptr;
    EXPECT_EQ(space_ssd_cache_disk_init(last, &paths), -1);
    EXPECT_EQ(Numbers(Table("/dev/sda")), Numbers(sdaBefore));
    VLIBCSzListFree(last);
    VLIBCSzListFree(one);
}

TEST(DiskInitWithoutRaid, TheSystemDiskKeepsItsPartitions)
{
    // This test does not use the fixture, so the port masks and the images are set up here, and
    // neither md0 nor md1 is created.
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xf\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x30000\"\nsupportraid=\"no\"\n");
    disk_fixtures::InstallBoxSfdisk();
    for (const char *d : {"/dev/sda", "/dev/sdb"}) disk_fixtures::MakeImage(d, kDiskBytes);
    ASSERT_EQ(ShellOutput("/sbin/sfdisk -M1 /dev/sda && /sbin/sfdisk -N1 -o2048 -z100000 -t83 /dev/sda && echo ok"),
              "ok\n");
    SzList *disks = List({"/dev/sda", "/dev/sdb"});
    ASSERT_EQ(space_disk_sys_partition_create_join(disks), 0);
    const auto sda = Table("/dev/sda");
    ASSERT_EQ(Numbers(sda), (std::vector<int>{1}));
    EXPECT_EQ(sda.at(1).size, 100000u);
    const auto sdb = Table("/dev/sdb");
    // The blank sdb still gets both system partitions, but with the plain type 83 in place of the
    // fd used on a RAID box.
    EXPECT_EQ(Numbers(sdb), (std::vector<int>{1, 2}));
    EXPECT_EQ(sdb.at(1).type, "83");
    VLIBCSzListFree(disks);
}

TEST(SpaceTaskDisksInit, ByKindOfSpace)
{
    SzList *disks = List({"/dev/sdb"});
    SzList *paths = List({"stale"});
    SzList *keep = paths;
    SPACE_INFO *volume = space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md2", "/volume1");
    // Cleared first, so that the code read below can come only from this call.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(space_task_disks_init(volume, disks, nullptr, &paths), -1) << "a volume needs its RAID record";
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(paths, keep);
    SPACE_INFO *other = space_fixtures::Space(32, SPACE_DEVICE_RAID, "/dev/md3", "/volume2");
    // A space of another type needs no disk work: the call succeeds and sets the output to null
    // without freeing the list it held. That is why keep still owns the "stale" list and frees it
    // at the end.
    EXPECT_EQ(space_task_disks_init(other, disks, nullptr, &paths), 0);
    EXPECT_EQ(paths, nullptr);
    EXPECT_EQ(space_task_disks_init(nullptr, disks, nullptr, &paths), -1);
    VLIBCSzListFree(keep);
    VLIBCSzListFree(disks);
    space_info_free(volume);
    space_info_free(other);
}
