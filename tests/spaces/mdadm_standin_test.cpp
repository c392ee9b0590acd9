// md arrays made, changed and taken apart through the library on the
// stand-in mdadm; the superblocks it writes are checked with Debian's mdadm.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "lvm_fixtures.h"
#include "md_fixtures.h"
#include "private/vemo_fd.h"
#include "testkit.h"
#include "vemo_lvm.h"
#include "vemo_raid.h"
#include "devices/vemo_raid_create.h"

using namespace vemo::test;
using namespace md_fixtures;

namespace {

// Size of one member image, 64 MiB. The size bounds in the tests leave up to 4 MiB of it for
// superblock and data offset.
constexpr unsigned long long kMember = 64ull << 20;

// The caller owns the list and must release it with VLIBCSzListFree.
SzList *List(const std::vector<std::string> &items)
{
    SzList *l = VLIBCSzListAlloc(0);
    for (const std::string &s : items) VLIBCSzListPush(&l, s.c_str());
    return l;
}

// Debian's mdadm -E of a device (both streams).
std::string Examine(const std::string &dev)
{
    return vemo::test::ShellOutput(std::string(kDebianMdadm) + " -E " + dev + " 2>&1");
}

std::string Host()
{
    // The buffer is one byte longer than the length passed, so a host name cut at 64 characters is
    // still terminated.
    char h[65] = {0};
    gethostname(h, 64);
    return std::string(h).substr(0, 20);  // as much as the name field takes
}

// Builds the request and frees the device list after the call. A null version leaves the metadata
// format to the library, which the first test finds to be 1.2.
int Create(const std::string &md, int level, int raidDevs, int spares, const std::vector<std::string> &devs,
           const int *version = nullptr, int noAssumeClean = 0)
{
    SzList *l = List(devs);
    // Filled by position: the spare count comes before the number of raid devices, the reverse of
    // this function's parameters.
    RAID_CREATE_INFO req{md.c_str(), version, level, spares, raidDevs, 0, l, noAssumeClean};
    const int rc = raid_create(&req);
    VLIBCSzListFree(l);
    return rc;
}

// A copy of the parts of RAID_INFO the tests compare, so it stays valid after the library's
// structure is freed.
struct Seen {
    int status = 0, level = 0;
    std::map<std::string, std::pair<int, int>> members;  // path: state, slot
};

// Reads an array through the library. On failure it records a test failure and returns an empty
// Seen; the fatal ASSERT macros cannot be used in a function that returns a value.
Seen Look(const char *md)
{
    Seen s;
    RAID_INFO *info = nullptr;
    EXPECT_EQ(raid_info_get(md, &info), 1) << md;
    if (!info) return s;
    s.status = info->status;
    s.level = info->level;
    for (RAID_DISK *d = info->pDisks; d; d = d->next) s.members[d->szPath] = {d->state, d->slot};
    raid_info_free(info);
    return s;
}

}  // namespace

TEST(MdadmStandin, CreatesArraysThatDebianMdadmReads)
{
    InstallMdadmStandin();
    for (const char *d : {"/dev/sda3", "/dev/sdb3", "/dev/sdc3", "/dev/sda4", "/dev/sdb4", "/dev/sdc4"})
        WriteImage(d, kMember);
    ASSERT_EQ(Create("/dev/md2", RAID_LEVEL_1, 2, 1, {"/dev/sda3", "/dev/sdb3", "/dev/sdc3"}), 0);
    // Major and minor of the metadata version, here 0.90.
    const int v090[2] = {0, 90};
    ASSERT_EQ(Create("/dev/md3", RAID_LEVEL_5, 3, 0, {"/dev/sda4", "/dev/sdb4", "/dev/sdc4"}, v090), 0);

    const std::string e12 = Examine("/dev/sda3");
    EXPECT_NE(e12.find("Version : 1.2"), std::string::npos) << e12;
    EXPECT_NE(e12.find("Raid Level : raid1"), std::string::npos) << e12;
    // A 1.2 superblock stores the array's name as host and number, so md2 ends in ":2". The 0.90
    // format has no such name and keeps the number as the preferred minor, checked further down.
    EXPECT_NE(e12.find("Name : " + Host() + ":2"), std::string::npos) << e12;
    // mdadm prints this word after the checksum when the stored value matches the one it computes.
    EXPECT_NE(e12.find("- correct"), std::string::npos) << e12;
    EXPECT_NE(Examine("/dev/sdc3").find("Device Role : spare"), std::string::npos);
    const std::string e090 = Examine("/dev/sdb4");
    EXPECT_NE(e090.find("Version : 0.90.00"), std::string::npos) << e090;
    EXPECT_NE(e090.find("Preferred Minor : 3"), std::string::npos) << e090;
    EXPECT_NE(e090.find("Raid Level : raid5"), std::string::npos) << e090;
    EXPECT_NE(e090.find("- correct"), std::string::npos) << e090;

    // What the library reads of the same arrays.
    const Seen md2 = Look("/dev/md2");
    EXPECT_EQ(md2.level, RAID_LEVEL_1);
    EXPECT_EQ(md2.status, RAID_STATUS_NORMAL);
    // The active devices take slots 0 and 1 in the order given; the spare has no slot, shown as
    // -1.
    EXPECT_EQ(md2.members, (std::map<std::string, std::pair<int, int>>{{"/dev/sda3", {RAID_DISK_IN_SYNC, 0}},
                                                                       {"/dev/sdb3", {RAID_DISK_IN_SYNC, 1}},
                                                                       {"/dev/sdc3", {RAID_DISK_SPARE, -1}}}));
    EXPECT_EQ(Look("/dev/md3").level, RAID_LEVEL_5);
    // The first and last member of the RAID 5 must carry the same array UUID, which raid_uuid_get
    // must also report for the running array.
    RAID_SUPERBLOCK a{}, b{};
    ASSERT_EQ(raid_superblock_get("/dev/sda4", &a), 1);
    ASSERT_EQ(raid_superblock_get("/dev/sdc4", &b), 1);
    EXPECT_STREQ(a.szMdPath, "/dev/md3");
    EXPECT_STREQ(a.szUUID, b.szUUID);
    char uuid[64];
    ASSERT_EQ(raid_uuid_get("/dev/md3", uuid, sizeof uuid), 1);
    EXPECT_STREQ(uuid, a.szUUID);
    int md = -1;
    EXPECT_EQ(raid_partition_md_num_get("/dev/sdb3", &md), 1);
    EXPECT_EQ(md, 2);
    RAID_INFO *info = nullptr;
    ASSERT_EQ(raid_info_get("/dev/md2", &info), 1);
    // A mirror holds as much as one member, however many it has.
    EXPECT_EQ(info->ullSize, info->ullMemberSize);
    EXPECT_GT(info->ullSize, 60ull << 20);
    raid_info_free(info);

    // A device already in an array is refused.
    EXPECT_EQ(Create("/dev/md4", RAID_LEVEL_1, 1, 0, {"/dev/sda3"}), -1);
}

// Follows one mirror through its life. The info read before the stop is used for the assemble and
// again for the removal, so it is freed at the very end.
TEST(MdadmStandin, FailAddRebuildStopAssembleRemove)
{
    // A resync of 3000 seconds at a scale of 1000 takes about three seconds, which leaves time to
    // see the new disk while it is still rebuilding.
    InstallMdadmStandin(3000);
    for (const char *d : {"/dev/sda3", "/dev/sdb3", "/dev/sdc3", "/dev/sdd3"}) WriteImage(d, kMember);
    // Sizes here are in KiB: 65536 is the 64 MiB of each image. sdb3 stays listed after it has
    // left the array.
    BindFileOver("/proc/partitions",
                 "major minor  #blocks  name\n\n   8        3      65536 sda3\n   8       19      65536 sdb3\n"
                 "   8       35      65536 sdc3\n   8       51      65536 sdd3\n");
    ASSERT_EQ(Create("/dev/md2", RAID_LEVEL_1, 2, 0, {"/dev/sda3", "/dev/sdb3"}), 0);
    // An unrelated array, there to show that removing md2 leaves other superblocks alone.
    ASSERT_EQ(Create("/dev/md5", RAID_LEVEL_1, 1, 0, {"/dev/sdd3"}), 0);
    // The initial sync has to be over before a disk is failed, or the mirror would have no
    // complete second copy.
    ASSERT_EQ(raid_rebuild_wait("/dev/md2", RAID_STATUS_NORMAL), 0);

    // Data written through the array survives a stop and an assemble.
    WriteFile("/dev/md2", std::string(4096, 'x'));
    // Sets the length to 32 MiB whatever the write left; bytes added by truncate read as zero and
    // the first 4096 stay.
    ASSERT_EQ(truncate("/dev/md2", static_cast<off_t>(kMember / 2)), 0);

    ASSERT_EQ(raid_remove_disk("/dev/md2", "/dev/sdb3", 1), 0);
    Seen s = Look("/dev/md2");
    EXPECT_EQ(s.status, RAID_STATUS_DEGRADED);
    EXPECT_EQ(s.members.count("/dev/sdb3"), 0u);

    ASSERT_EQ(raid_add("/dev/md2", "/dev/sdc3"), 0);
    s = Look("/dev/md2");
    // The new disk already has the failed one's slot 1 but is not in sync yet; after the wait the
    // slot is the same and the state changes. The cast makes the pair's type match the map's pair
    // of ints. Indexing a missing path would insert {0, 0}, which fails on the slot.
    EXPECT_EQ(s.members["/dev/sdc3"], std::make_pair(static_cast<int>(RAID_DISK_SPARE_SLOT), 1));
    ASSERT_EQ(raid_rebuild_wait("/dev/md2", RAID_STATUS_NORMAL), 0);
    s = Look("/dev/md2");
    EXPECT_EQ(s.status, RAID_STATUS_NORMAL);
    EXPECT_EQ(s.members["/dev/sdc3"], std::make_pair(static_cast<int>(RAID_DISK_IN_SYNC), 1));
    EXPECT_NE(Examine("/dev/sdc3").find("Device Role : Active device 1"), std::string::npos);

    RAID_INFO *info = nullptr;
    ASSERT_EQ(raid_info_get("/dev/md2", &info), 1);
    // The UUID is put into the info while the array still runs, since a stopped array can no
    // longer be asked and raid_remove finds the devices by it.
    ASSERT_EQ(raid_uuid_get("/dev/md2", info->szUUID, sizeof info->szUUID), 1);
    ASSERT_EQ(raid_stop("/dev/md2"), 0);
    RAID_INFO *gone = nullptr;
    EXPECT_NE(raid_info_get("/dev/md2", &gone), 1);
    // Stopping an array that is not running is an error, not a quiet success.
    EXPECT_EQ(raid_stop("/dev/md2"), -1);

    ASSERT_EQ(raid_assemble_by_info(info), 0);
    s = Look("/dev/md2");
    EXPECT_EQ(s.status, RAID_STATUS_NORMAL);
    EXPECT_EQ(s.members.size(), 2u);
    EXPECT_EQ(ReadFile("/dev/md2").value_or("").substr(0, 4096), std::string(4096, 'x'));

    // Removing the array wipes every device carrying its UUID (the member
    // failed out before too); the other array's member keeps its own.
    ASSERT_EQ(raid_remove(info), 0);
    // raid_superblock_get returns 1 when it finds a superblock and 0 when the device has none.
    RAID_SUPERBLOCK sb{};
    EXPECT_EQ(raid_superblock_get("/dev/sda3", &sb), 0);
    EXPECT_EQ(raid_superblock_get("/dev/sdb3", &sb), 0);
    EXPECT_EQ(raid_superblock_get("/dev/sdc3", &sb), 0);
    EXPECT_EQ(raid_superblock_get("/dev/sdd3", &sb), 1);
    raid_info_free(info);
}

// Covers an injected failure that clears itself and the different answers of linear and RAID 0
// arrays to an added disk.
TEST(MdadmStandin, FaultsFailOnceAndLinearGrows)
{
    InstallMdadmStandin();
    for (const char *d : {"/dev/sda3", "/dev/sdb3", "/dev/sdc3"}) WriteImage(d, kMember);
    ASSERT_EQ(Create("/dev/md2", RAID_LEVEL_LINEAR, 1, 0, {"/dev/sda3"}), 0);
    // Makes the next grow fail once. The same call is then repeated and must succeed, so the
    // failed attempt may not leave sdb3 marked as used.
    WriteFile("/run/vemo_platform/md/faults", "grow\n");
    EXPECT_EQ(raid_add("/dev/md2", "/dev/sdb3"), -1);
    EXPECT_EQ(raid_add("/dev/md2", "/dev/sdb3"), 0);
    RAID_INFO *info = nullptr;
    ASSERT_EQ(raid_info_get("/dev/md2", &info), 1);
    EXPECT_EQ(info->raidDisks, 2);
    raid_info_free(info);

    ASSERT_EQ(Create("/dev/md3", RAID_LEVEL_0, 1, 0, {"/dev/sdc3"}), 0);
    EXPECT_EQ(raid_add("/dev/md3", "/dev/sdb3"), -1);  // refused by the library, not mdadm
    EXPECT_EQ(raid_bad_sector_remap("/dev/md3", 1), 0);
    EXPECT_EQ(ReadFile("/sys/block/md3/md/auto_remap").value_or(""), "1\n");
}

// The other tests here work with regular files as md nodes; with loop devices added the nodes are
// real block devices, and opening, sizing and LVM act on them as such.
TEST(MdadmStandin, ArraysAreLoopNodesWhereTheSandboxHasLoopDevices)
{
    AddLoopDevices();
    InstallMdadmStandin();
    for (const char *d : {"/dev/sda3", "/dev/sdb3"}) WriteImage(d, kMember);
    ASSERT_EQ(Create("/dev/md2", RAID_LEVEL_1, 2, 0, {"/dev/sda3", "/dev/sdb3"}), 0);

    struct stat st;
    ASSERT_EQ(lstat("/dev/md2", &st), 0);
    ASSERT_TRUE(S_ISBLK(st.st_mode));
    RAID_INFO *info = nullptr;
    ASSERT_EQ(raid_info_get("/dev/md2", &info), 1);
    EXPECT_EQ(info->status, RAID_STATUS_NORMAL);
    {
        // Held in its own block so that the descriptor is closed before raid_stop; an open one
        // would keep the device in use.
        vemo::UniqueFd fd(open("/dev/md2", O_RDWR | O_CLOEXEC));
        ASSERT_GE(fd.get(), 0);
        uint64_t bytes = 0;
        ASSERT_EQ(raid_ioctl_size(fd.get(), &bytes), 0);
        // Between 60 and 64 MiB: the array loses something to metadata, but less than 4 MiB.
        EXPECT_GT(bytes, kMember - (4ull << 20));
        EXPECT_LE(bytes, kMember);
        const std::string data(4096, 'x');
        ASSERT_EQ(pwrite(fd.get(), data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
        // The bytes must leave the node's cache before the stop takes the node away.
        ASSERT_EQ(fsync(fd.get()), 0);
    }

    // Stopped, the node goes and the bytes wait; assembled, they are back.
    ASSERT_EQ(raid_stop("/dev/md2"), 0);
    EXPECT_NE(lstat("/dev/md2", &st), 0);
    ASSERT_EQ(raid_assemble_by_info(info), 0);
    ASSERT_EQ(lstat("/dev/md2", &st), 0);
    EXPECT_TRUE(S_ISBLK(st.st_mode));
    EXPECT_EQ(ReadFile("/dev/md2").value_or("").substr(0, 4096), std::string(4096, 'x'));

    // LVM takes the array as a physical volume.
    lvm_fixtures::InstallLvm();
    EXPECT_EQ(lvm_pv_create("/dev/md2"), 0);
    EXPECT_NE(lvm_fixtures::Capture("/sbin/lvm pvs -o pv_name --noheadings 2>/dev/null").find("/dev/md2"),
              std::string::npos);

    // A block node someone else made is left as it is.
    ASSERT_EQ(raid_stop("/dev/md2"), 0);
    // The stop removed the node, so the name is free for mknod. The device number is chosen here,
    // and finding it unchanged after the assemble shows that the node was not replaced.
    ASSERT_EQ(mknod("/dev/md2", S_IFBLK | 0660, makedev(7, 250)), 0);
    ASSERT_EQ(raid_assemble_by_info(info), 0);
    ASSERT_EQ(lstat("/dev/md2", &st), 0);
    EXPECT_EQ(st.st_rdev, makedev(7, 250));
    raid_info_free(info);
}

// Data written to a member at one offset must be found again by an array made later with the same
// offset, and the level may change underneath through sysfs.
TEST(MdadmStandin, DataOffsetLevelSwitchAndBytesKeptOnMembers)
{
    InstallMdadmStandin();
    for (const char *d : {"/dev/sda3", "/dev/sdb3", "/dev/sdc3"}) WriteImage(d, kMember);
    SzList *one = List({"/dev/sda3"});
    RAID_CREATE_INFO req{"/dev/md2", nullptr, RAID_LEVEL_1, 0, 1, 0, one, 0};
    // The offset is given in KiB while mdadm reports sectors: 3072 KiB are 6144 sectors of 512
    // bytes.
    ASSERT_EQ(vemo::raid::CreateArray(&req, 3072), 0);
    VLIBCSzListFree(one);
    EXPECT_NE(Examine("/dev/sda3").find("Data Offset : 6144 sectors"), std::string::npos) << Examine("/dev/sda3");
    uint64_t kib = 0;
    ASSERT_TRUE(vemo::raid::DataOffsetKiB("/dev/sda3", &kib));
    EXPECT_EQ(kib, 3072u);
    EXPECT_FALSE(vemo::raid::DataOffsetKiB("/dev/sdb3", &kib));  // no superblock
    WriteFile("/dev/md2", std::string(4096, 'd'));
    ASSERT_EQ(truncate("/dev/md2", static_cast<off_t>(kMember / 2)), 0);

    // Re-created over the member at its data offset, the array finds its
    // bytes; at another offset it does not.
    ASSERT_EQ(raid_stop("/dev/md2"), 0);
    // sda3, which holds the bytes, stays first; sdb3 joins as a blank second half. The list must
    // live until the end of the test because the request keeps pointing at it.
    SzList *two = List({"/dev/sda3", "/dev/sdb3"});
    RAID_CREATE_INFO again{"/dev/md2", nullptr, RAID_LEVEL_1, 0, 2, 0, two, 1};
    // sda3 still carries a superblock, yet it is accepted: a device is refused while its array
    // runs, and this one has been stopped.
    ASSERT_EQ(vemo::raid::CreateArray(&again, 3072), 0);
    EXPECT_EQ(ReadFile("/dev/md2").value_or("").substr(0, 4096), std::string(4096, 'd'));
    ASSERT_EQ(raid_stop("/dev/md2"), 0);
    // raid_create takes no offset, so the array's first byte now falls on a different place of the
    // member than 3072 KiB.
    ASSERT_EQ(raid_create(&again), 0);
    EXPECT_NE(ReadFile("/dev/md2").value_or("").substr(0, 4096), std::string(4096, 'd'));

    // "raid5" written to md/level of the two-device mirror switches it (the
    // next run of the tool writes the superblocks); it then grows as a
    // RAID 5. Another word is undone.
    WriteFile("/sys/block/md2/md/level", "raid5\n");
    EXPECT_NE(ShellOutput("/sbin/mdadm -E /dev/sdb3").find("Raid Level : raid5"), std::string::npos);
    EXPECT_NE(Examine("/dev/sdb3").find("Raid Level : raid5"), std::string::npos);
    EXPECT_EQ(Look("/dev/md2").level, RAID_LEVEL_5);
    RAID_INFO *info = nullptr;
    ASSERT_EQ(raid_info_get("/dev/md2", &info), 1);
    // A RAID 5 holds one member less than it has disks: two disks give one member's worth, three
    // give two, hence twice this value after the grow.
    const uint64_t before = info->ullSize;
    raid_info_free(info);
    ASSERT_EQ(raid_add("/dev/md2", "/dev/sdc3"), 0);
    // The count is a change, not a total: 2 plus 1 makes 3, filled by the disk just added. Resyncs
    // end at once in this setup, so the new size can be read without a wait.
    ASSERT_EQ(raid_dev_count_change("/dev/md2", 1), 0);
    info = nullptr;
    ASSERT_EQ(raid_info_get("/dev/md2", &info), 1);
    EXPECT_EQ(info->ullSize, 2 * before);
    raid_info_free(info);
    WriteFile("/sys/block/md2/md/level", "raid6\n");
    EXPECT_NE(ShellOutput("/sbin/mdadm -E /dev/sda3").find("Raid Level : raid5"), std::string::npos);
    EXPECT_EQ(Look("/dev/md2").level, RAID_LEVEL_5);
    VLIBCSzListFree(two);
}

// Where Debian's mdadm on the kernel's md driver answers otherwise than one
// might read its manual, the stand-in answers as it does: the short "-r"
// removes nothing (and ends 0), and a mirror grows beyond its spares only
// when forced.
TEST(MdadmStandin, AnswersAsDebianMdadmOnTheDriver)
{
    InstallMdadmStandin();
    for (const char *d : {"/dev/sda3", "/dev/sdb3"}) WriteImage(d, kMember);
    ASSERT_EQ(Create("/dev/md2", RAID_LEVEL_1, 2, 0, {"/dev/sda3", "/dev/sdb3"}), 0);
    // Starts at -1 so that a status left unset cannot pass for success.
    int status = -1;
    // The disk is failed first, so the short remove below is not refused merely for naming an
    // active member.
    ShellOutput("/sbin/mdadm /dev/md2 -f /dev/sdb3 2>&1", &status);
    ASSERT_EQ(status, 0);

    const std::string shortRemove = ShellOutput("/sbin/mdadm /dev/md2 -r /dev/sdb3 2>&1", &status);
    EXPECT_EQ(status, 0) << shortRemove;
    EXPECT_EQ(Look("/dev/md2").members.count("/dev/sdb3"), 1u);
    ShellOutput("/sbin/mdadm /dev/md2 --remove /dev/sdb3 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Look("/dev/md2").members.count("/dev/sdb3"), 0u);

    // Going from 2 to 4 devices needs two spares and there are none; the refusal must also leave
    // raid_disks as it was.
    const std::string refused = ShellOutput("/sbin/mdadm --grow /dev/md2 -n4 2>&1", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(refused.find("Need 2 spares to avoid degraded array, and only have 0."), std::string::npos) << refused;
    EXPECT_EQ(ReadFile("/sys/block/md2/md/raid_disks").value_or(""), "2\n");
    ShellOutput("/sbin/mdadm --grow /dev/md2 -n4 --force 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile("/sys/block/md2/md/raid_disks").value_or(""), "4\n");
    // The library grows a mirror so, and takes a member out with the long
    // option.
    ASSERT_EQ(raid_dev_count_change("/dev/md2", 1), 0);
    // Again a change by one, from 4 to 5, with no spare present. The unforced grow was refused in
    // that position, so the library's call has to get past that check.
    EXPECT_EQ(ReadFile("/sys/block/md2/md/raid_disks").value_or(""), "5\n");
}
