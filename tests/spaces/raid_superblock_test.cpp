// Member superblocks read through mdadm -E: real 1.2 superblocks checked by
// Debian's mdadm, canned outputs of other formats, membership questions and
// the wiping of one array's superblocks.
#include <unistd.h>

#include "md_fixtures.h"
#include "testkit.h"
#include "vemo_raid.h"

using namespace vemo::test;
using namespace md_fixtures;

namespace {

// The text form below is these bytes in order, four to a group: 11 22 33 44 becomes "11223344".
// Bytes and text have to be changed together.
const unsigned char kUuidA[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                  0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x01};
// A second array's UUID, for members that must be told apart from those carrying kUuidA.
const unsigned char kUuidB[16] = {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18,
                                  0x29, 0x3a, 0x4b, 0x5c, 0x6d, 0x7e, 0x8f, 0x90};
// As mdadm prints them.
const char *kUuidAText = "11223344:55667788:99aabbcc:ddeeff01";
const char *kUuidBText = "a1b2c3d4:e5f60718:293a4b5c:6d7e8f90";

// The tests that read real superblocks need a real mdadm and skip themselves without one.
// CannedOutputs installs a fake instead and always runs.
bool HaveMdadm() { return access("/sbin/mdadm", X_OK) == 0; }

// Needed by the tests that name a whole disk such as /dev/sdb and leave it to the library to look
// at its partitions.
void WritePortConfig()
{
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\n"
              "usbportcfg=\"0x30000\"\nsupportraid=\"yes\"\n");
}

}  // namespace

// The numbers given to WriteSuperblock12 are array number, level, raid disks and role, and each
// must come back through raid_superblock_get. The event count is not among them; the 7 expected
// below is the helper's own.
TEST(RaidSuperblock, RealSuperblocks)
{
    if (!HaveMdadm()) GTEST_SKIP() << "mdadm is not installed";
    WriteSuperblock12("/dev/sdb3", kUuidA, 3, 5, 3, 1);
    std::string out;
    RAID_SUPERBLOCK sb{};
    ASSERT_EQ(raid_superblock_get("/dev/sdb3", &sb), 1);
    EXPECT_EQ(sb.major, 1);
    EXPECT_EQ(sb.minor, 2);
    EXPECT_STREQ(sb.szUUID, kUuidAText);
    EXPECT_STREQ(sb.szMdPath, "/dev/md3");
    EXPECT_EQ(sb.level, RAID_LEVEL_5);
    EXPECT_EQ(sb.raidDisks, 3);
    EXPECT_EQ(sb.role, 1);
    EXPECT_EQ(sb.events, 7);

    // Role -1 writes a spare, which must read back as -1 and not as a slot number.
    WriteSuperblock12("/dev/sdc3", kUuidA, 3, 5, 3, -1);
    // Cleared before each reuse, so that values left from the device read before cannot pass for
    // new ones.
    sb = RAID_SUPERBLOCK{};
    ASSERT_EQ(raid_superblock_get("/dev/sdc3", &sb), 1);
    EXPECT_EQ(sb.role, -1);

    // No superblock: mdadm prints nothing on its standard output.
    WriteFile("/dev/sdd3", std::string(65536, '\0'));
    sb = RAID_SUPERBLOCK{};
    EXPECT_EQ(raid_superblock_get("/dev/sdd3", &sb), 0);
    // The lookup of the array number answers in the same way: 0 for no superblock, 1 with the
    // number filled in.
    int md = 0;
    EXPECT_EQ(raid_partition_md_num_get("/dev/sdd3", &md), 0);
    EXPECT_EQ(raid_partition_md_num_get("/dev/sdb3", &md), 1);
    EXPECT_EQ(md, 3);
}

// The result is 1 for a superblock, 0 for none and -1 for output that cannot be understood. For
// 1.x the array number comes from the end of the name ("box:3" gives /dev/md3) and the role from
// Device Role; for 0.90 they come from Preferred Minor and the RaidDevice column of the "this"
// line. raid4 is reported as level 5, and "0.12" events read as 0.
TEST(RaidSuperblock, CannedOutputs)
{
    struct Case {
        const char *what;
        std::string output;
        int rc;
        // In order: major, minor, UUID, md path, level, raid disks, role, events. Lines missing
        // from the output leave their field zero or empty. After a bad role the version read
        // before it stays set, so the fields may be half filled when the result is -1.
        RAID_SUPERBLOCK want;
    } cases[] = {
        {"1.2 with host remarks",
         "/dev/sdb3:\n          Magic : a92b4efc\n        Version : 1.2\n"
         "     Array UUID : 0a1b2c3d:4e5f6071:8293a4b5:c6d7e8f9 (local to host box)\n"
         "           Name : box:3  (local to host box)\n     Raid Level : raid4\n"
         "   Raid Devices : 4\n         Events : 42\n    Device Role : Active device 2\n",
         1,
         {1, 2, "0a1b2c3d:4e5f6071:8293a4b5:c6d7e8f9", "/dev/md3", RAID_LEVEL_5, 4, 2, 42}},
        {"0.90 with the this line",
         "/dev/sda1:\n          Magic : a92b4efc\n        Version : 0.90.00\n"
         "           UUID : 01020304:05060708:090a0b0c:0d0e0f10\n  Preferred Minor : 0\n"
         "     Raid Level : raid1\n   Raid Devices : 4\n         Events : 0.12\n"
         "      Number   Major   Minor   RaidDevice State\n"
         "this     1       8       17        1      active sync   /dev/sdb1\n",
         1,
         {0, 90, "01020304:05060708:090a0b0c:0d0e0f10", "/dev/md0", RAID_LEVEL_1, 4, 1, 0}},
        {"spare",
         "        Version : 1.0\n    Device Role : spare\n     Raid Level : raid10\n",
         1,
         {1, 0, "", "", RAID_LEVEL_10, 0, -1, 0}},
        {"version without a dot", "        Version : 12\n", -1, {}},
        {"bad role", "        Version : 1.2\n    Device Role : Replacement device 1\n", -1, {1, 2, "", "", 0, 0, 0, 0}},
        {"nothing", "", 0, {}},
    };
    for (const Case &c : cases) {
        FakeToolOptions opt;
        opt.output = c.output;
        // Empty output comes with exit status 1, and the result must still be 0: no superblock is
        // an answer, not a failure.
        opt.status = c.output.empty() ? 1 : 0;
        FakeTool mdadm = InstallFakeTool("/sbin/mdadm", opt);
        RAID_SUPERBLOCK sb{};
        EXPECT_EQ(raid_superblock_get("/dev/sdb3", &sb), c.rc) << c.what;
        EXPECT_EQ(mdadm.CommandLines(), std::vector<std::string>{"-E /dev/sdb3"}) << c.what;
        EXPECT_EQ(sb.major, c.want.major) << c.what;
        EXPECT_EQ(sb.minor, c.want.minor) << c.what;
        EXPECT_STREQ(sb.szUUID, c.want.szUUID) << c.what;
        EXPECT_STREQ(sb.szMdPath, c.want.szMdPath) << c.what;
        EXPECT_EQ(sb.level, c.want.level) << c.what;
        EXPECT_EQ(sb.raidDisks, c.want.raidDisks) << c.what;
        EXPECT_EQ(sb.role, c.want.role) << c.what;
        EXPECT_EQ(sb.events, c.want.events) << c.what;
    }
}

// A superblock on a partition counts whatever its array number here, 2 or 7. One on the whole disk
// counts for md101 but not for md5.
TEST(RaidSuperblock, DiskUsedByRaid)
{
    if (!HaveMdadm()) GTEST_SKIP() << "mdadm is not installed";
    WritePortConfig();
    struct Case {
        const char *what;
        std::string disk;
        std::vector<std::pair<std::string, int>> superblocks;  // device, md number
        int rc, md;
    } cases[] = {
        {"partition 3 in md2", "/dev/sdb", {{"/dev/sdb3", 2}}, 1, 2},
        {"partition 5 in md7", "/dev/sdc", {{"/dev/sdc5", 7}}, 1, 7},
        {"whole disk md5", "/dev/sdd", {{"/dev/sdd", 5}}, 0, -1},
        {"whole disk md101", "/dev/sde", {{"/dev/sde", 101}}, 1, 101},
        {"no superblock", "/dev/sdf", {}, 0, -1},
    };
    for (const Case &c : cases) {
        for (const auto &[dev, md] : c.superblocks) WriteSuperblock12(dev, kUuidA, md, 1, 2, 0);
        // Stays -1 when the disk is not in use, so a caller must look at the result before using
        // the number.
        int md = -1;
        EXPECT_EQ(raid_disk_is_used_by_raid(c.disk.c_str(), &md), c.rc) << c.what;
        EXPECT_EQ(md, c.md) << c.what;
    }
    EXPECT_EQ(raid_disk_is_used_by_raid(nullptr, nullptr), -1);
}

// Three members on two arrays: sda3 and sdb3 belong to md3, while sdc3 carries another UUID and
// number and must not be taken for a member.
TEST(RaidSuperblock, UuidAndMembership)
{
    if (!HaveMdadm()) GTEST_SKIP() << "mdadm is not installed";
    WritePortConfig();
    Array a;
    a.num = 3;
    a.members = {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}};
    WriteArray(a);
    WriteSuperblock12("/dev/sda3", kUuidA, 3, 1, 2, 0);
    WriteSuperblock12("/dev/sdb3", kUuidA, 3, 1, 2, 1);
    WriteSuperblock12("/dev/sdc3", kUuidB, 4, 1, 2, 0);
    char uuid[64] = "";
    EXPECT_EQ(raid_uuid_get("/dev/md3", uuid, sizeof uuid), 1);
    EXPECT_STREQ(uuid, kUuidAText);
    EXPECT_EQ(raid_uuid_get("/dev/md8", uuid, sizeof uuid), -1);  // no node
    // A member whose disk was taken out stays listed (faulty, its node gone,
    // listed first) until it is removed: the UUID is another member's.
    Array gone;
    gone.num = 5;
    gone.members = {{"sdd3", "in_sync", "0"}, {"sdz3", "faulty", "1"}};
    WriteArray(gone);
    // The buffer still holds md3's UUID, so this array gets the other one; a call that left the
    // buffer alone would be noticed.
    WriteSuperblock12("/dev/sdd3", kUuidB, 5, 1, 2, 0);
    EXPECT_EQ(raid_uuid_get("/dev/md5", uuid, sizeof uuid), 1);
    EXPECT_STREQ(uuid, kUuidBText);
    // With the node present but no array behind it the answer changes from -1 to 0.
    WriteFile("/dev/md8", "");
    EXPECT_EQ(raid_uuid_get("/dev/md8", uuid, sizeof uuid), 0);  // no such array

    RAID_INFO *info = nullptr;
    ASSERT_EQ(raid_info_get("/dev/md3", &info), 1);
    // The second argument is a partition number. With 0 the member sda3 is still found for the
    // disk, with 3 it has to be that partition, and with 5 the same disk no longer matches.
    EXPECT_EQ(raid_is_disk_belong_to(info, 0, "/dev/sda"), 1);
    EXPECT_STREQ(info->szUUID, kUuidAText);
    EXPECT_EQ(raid_is_disk_belong_to(info, 3, "/dev/sdb"), 1);
    EXPECT_EQ(raid_is_disk_belong_to(info, 3, "/dev/sdc"), 0);
    EXPECT_EQ(raid_is_disk_belong_to(info, 5, "/dev/sda"), 0);
    EXPECT_EQ(raid_superblock_reserve_size_get(info), 65536u);
    // raid_info_get allocated this, and the test has to free it.
    raid_info_free(info);
}

// The devices come from /proc/partitions, and of those only sd devices with the given UUID lose
// their superblock. sdb3 and sdc3 are wiped, sdb keeps its own because its UUID differs, and xvda1
// keeps a matching one because of its name.
TEST(RaidSuperblock, CleanWipesOnlyTheMatchingUuid)
{
    if (!HaveMdadm()) GTEST_SKIP() << "mdadm is not installed";
    // Replaces the list of the running machine, so that the call looks at the four devices made
    // here and at none of the host's disks.
    BindFileOver("/proc/partitions",
                 "major minor  #blocks  name\n\n   8       16    8192 sdb\n"
                 "   8       19    8192 sdb3\n   8       35    8192 sdc3\n"
                 "   7        0    8192 xvda1\n");
    WriteSuperblock12("/dev/sdb", kUuidB, 101, 1, 2, 0);
    WriteSuperblock12("/dev/sdb3", kUuidA, 3, 1, 2, 0);
    WriteSuperblock12("/dev/sdc3", kUuidA, 3, 1, 2, 1);
    WriteSuperblock12("/dev/xvda1", kUuidA, 3, 1, 2, 1);
    // Left empty on purpose: the UUID passed beside it is what selects the members.
    RAID_INFO info{};
    EXPECT_EQ(raid_clean_superblock(&info, kUuidAText), 0);
    RAID_SUPERBLOCK sb{};
    // 0 means that mdadm finds no superblock any more.
    EXPECT_EQ(raid_superblock_get("/dev/sdb3", &sb), 0);
    EXPECT_EQ(raid_superblock_get("/dev/sdc3", &sb), 0);
    sb = RAID_SUPERBLOCK{};
    EXPECT_EQ(raid_superblock_get("/dev/sdb", &sb), 1);
    EXPECT_STREQ(sb.szUUID, kUuidBText);
    sb = RAID_SUPERBLOCK{};
    EXPECT_EQ(raid_superblock_get("/dev/xvda1", &sb), 1);  // not an sd device
    EXPECT_EQ(raid_superblock_zero("/dev/nothing"), -1);
}
