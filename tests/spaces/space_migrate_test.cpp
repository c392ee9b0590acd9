// A RAID 1 migrated to RAID 5 in place and a space grown by a new array, on
// the stand-in mdadm with loop-backed array nodes, Debian's lvm2 over them,
// and Debian's mdadm -E reading the superblocks.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lvm_fixtures.h"
#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_lvm.h"
#include "vemo_raid.h"
#include "vemo_space_block.h"
#include "vemo_space_lock.h"
#include "vemo_space_raid_task.h"

using namespace vemo::test;
using namespace md_fixtures;

namespace {

// All image sizes are built from this unit; the whole-disk images get one of it and the partition
// images sixty-four.
constexpr unsigned long long MiB = 1ull << 20;
// 64 MiB is 65536 blocks of 1 KiB, the figure Bench writes into its /proc/partitions for each
// partition 3. Change the two together.
constexpr unsigned long long kMember = 64 * MiB;

// The push gets the address of l, so the pointer to use is the one left after the last push. The
// caller owns the list and releases it with VLIBCSzListFree.
SzList *List(const std::vector<std::string> &items)
{
    SzList *l = VLIBCSzListAlloc(0);
    for (const std::string &s : items) VLIBCSzListPush(&l, s.c_str());
    return l;
}

int Create(const std::string &md, int level, int raidDevs, const std::vector<std::string> &devs)
{
    // The request borrows the name and the list just for the call, so the list can go right after
    // it. raidDevs is passed apart from the devices and is not compared with their number here.
    SzList *l = List(devs);
    RAID_CREATE_INFO req{md.c_str(), nullptr, level, 0, raidDevs, 0, l, 0};
    const int rc = raid_create(&req);
    VLIBCSzListFree(l);
    return rc;
}

// "Key : value" of Debian's mdadm -E of a device.
std::string Examined(const std::string &dev, const std::string &key)
{
    // Error output is dropped, so a device without a superblock gives a text without the key and
    // the function returns "". The tests use that to show that a partition was left unwritten.
    const std::string out = ShellOutput(std::string(kDebianMdadm) + " -E " + dev + " 2>/dev/null");
    const size_t at = out.find(key + " : ");
    if (at == std::string::npos) return "";
    // Skips the key and the three characters of " : ". For "Raid Level" the value starts 13
    // characters after the key does. Without a final newline the length becomes huge and substr
    // stops at the end of the text.
    const size_t from = at + key.size() + 3;
    return out.substr(from, out.find('\n', from) - from);
}

// Loads the array's record and then asks for its UUID separately. Null means that raid_info_get
// did not answer 1. The caller owns the record until it puts it into a RaidList.
RAID_INFO *Info(const char *md)
{
    RAID_INFO *info = nullptr;
    if (raid_info_get(md, &info) != 1) return nullptr;
    raid_uuid_get(md, info->szUUID, sizeof info->szUUID);
    return info;
}

// Images for partition 3 of disks a..d and the disks themselves (for their
// super blocks), the stand-in mdadm behind a recording wrapper, LVM.
class Bench {
public:
    explicit Bench(int syncSeconds = 1)
    {
        AddLoopDevices();
        InstallMdadmStandin(syncSeconds);
        mdadm = RecordMdadm();
        lvm_fixtures::InstallLvm();
        std::string partitions = "major minor  #blocks  name\n\n";
        int minor = 0;
        for (const char *d : {"a", "b", "c", "d"}) {
            // The disk and its partition 3 are separate images, so a block written to /dev/sda
            // cannot overwrite array data on /dev/sda3.
            WriteImage(std::string("/dev/sd") + d, 1 * MiB);
            WriteImage(std::string("/dev/sd") + d + "3", kMember);
            // Each disk takes 16 minor numbers, so sda3 gets 3, sdb3 19, sdc3 35 and sdd3 51.
            partitions += "   8 " + std::to_string(minor++ * 16 + 3) + " 65536 sd" + d + "3\n";
        }
        BindFileOver("/proc/partitions", partitions);  // where the removal of an array looks for members
    }
    // Holds the recorded command lines. Tests clear it after their setup, so that what remains was
    // run by the function under test.
    FakeTool mdadm;

    // The create calls recorded so far.
    std::vector<std::string> Creates() const
    {
        std::vector<std::string> out;
        // rfind with position 0 tests the start of the line alone, so calls such as -S or -E that
        // name the same devices are not taken for creates.
        for (const std::string &line : mdadm.CommandLines())
            if (line.rfind("-C ", 0) == 0) out.push_back(line);
        return out;
    }
};

// What the progress callback was told.
std::vector<std::pair<int, std::string>> g_steps;
// The callback has no argument to carry a test's own state, so the steps go into the global
// g_steps, and a test must clear that before it counts on the contents.
void Record(SPACE_TASK_PROGRESS *p)
{
    std::string text;
    // Joins the texts with commas and copies them, so that the record does not depend on the list
    // after the callback returns. A step without texts is recorded as "".
    for (const std::string &s : space_fixtures::Items(p->pList)) text += (text.empty() ? "" : ",") + s;
    g_steps.emplace_back(p->step, text);
}

using Steps = std::vector<std::pair<int, std::string>>;

}  // namespace

TEST(SpaceMigrate, OneDiskMirrorIsSyncedAndSwitchedWithItsDataInPlace)
{
    Bench bench;
    ASSERT_EQ(Create("/dev/md2", RAID_LEVEL_1, 1, {"/dev/sda3"}), 0);
    // The mirror must be normal before the migration starts, or a sync left from the setup could
    // be mistaken for that of the migration.
    ASSERT_EQ(raid_rebuild_wait("/dev/md2", RAID_STATUS_NORMAL), 0);
    {
        const std::string data(8192, 'v');
        int fd = open("/dev/md2", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
        // Pushes the pattern out of the page cache to the array before the migration stops and
        // re-creates it.
        fsync(fd);
        close(fd);
    }
    // Read now, because the migration writes a new superblock over the one that holds this value.
    // If the offset moved, the data would no longer start where the array looks for it.
    const std::string offsetBefore = Examined("/dev/sda3", "Data Offset");
    ASSERT_NE(offsetBefore, "");
    RAID_INFO *raid = Info("/dev/md2");
    ASSERT_NE(raid, nullptr);
    // Copied out of the record, so the later comparison does not depend on what the migration does
    // to raid.
    const std::string oldUuid = raid->szUUID;
    SPACE_INFO *space = space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md2", "/volume1");
    // From here the record belongs to the space's list. The test still points to it but releases
    // it through the space.
    space->pRaidList = space_fixtures::RaidList({raid});
    {
        // Puts the space's block on disk with the old UUID first, so that the migration has an
        // entry to replace and the check at the end proves something.
        VEMO_BLOCK *block = space_block_alloc();
        SPACE_BLOCK_INIT_REQ init{};
        init.pSpace = space;
        ASSERT_EQ(space_block_init(block, &init), 0);
        ASSERT_EQ(space_block_set(space, block), 0);
        ASSERT_EQ(space_fixtures::Items(block->pRaidUUIDs), std::vector<std::string>{oldUuid});
        space_block_free(block);
    }
    // Drops the create of the setup, so the count of creates below covers the migration alone.
    bench.mdadm.Clear();

    g_steps.clear();
    // The mirror has one member, so the head of the disk list is the member to keep; /dev/sdb3 is
    // the partition that joins it.
    SPACE_MIGRATE_REQ req{space, raid, raid->pDisks, "/dev/sdb3", Record};
    ASSERT_EQ(space_migrate_raid1_to_5(&req), 0);

    // Steps 8 and 9 enclose the run without a text, 10 and 11 carry the space's reference, and 5
    // between them names the array.
    EXPECT_EQ(g_steps, (Steps{{8, ""}, {10, "/volume1"}, {5, "/dev/md2"}, {11, "/volume1"}, {9, ""}}));
    // A one-disk mirror is synchronised: no --assume-clean, its data offset.
    const std::vector<std::string> creates = bench.Creates();
    // Fatal on a wrong count, because creates[0] is read next.
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].find("--assume-clean"), std::string::npos) << creates[0];
    EXPECT_NE(creates[0].find("-n2"), std::string::npos) << creates[0];
    // The old member stays in first place and the new one comes second. mdadm takes a plain
    // --data-offset in KiB, so 1024 means 2048 sectors of 512 bytes, the unit in which -E prints
    // the offset.
    EXPECT_NE(creates[0].find("--data-offset=1024 /dev/sda3 /dev/sdb3"), std::string::npos) << creates[0];
    for (const char *dev : {"/dev/sda3", "/dev/sdb3"}) {
        EXPECT_EQ(Examined(dev, "Data Offset"), offsetBefore) << dev;
        EXPECT_EQ(Examined(dev, "Raid Devices"), "2") << dev;
    }
    // The sysfs value ends with a newline. A missing file becomes "" and fails the comparison
    // instead of stopping the test program.
    EXPECT_EQ(ReadFile("/sys/block/md2/md/level").value_or(""), "raid5\n");
    RAID_INFO *after = Info("/dev/md2");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->level, RAID_LEVEL_5);
    // No raid_rebuild_wait comes before this, so the migration itself has to return with the array
    // already normal.
    EXPECT_EQ(after->status, RAID_STATUS_NORMAL);
    // A create writes a superblock with a new UUID, which is why the block on the disks has to be
    // rewritten as well.
    EXPECT_NE(std::string(after->szUUID), oldUuid);
    EXPECT_EQ(ReadFile("/dev/md2").value_or("").substr(0, 8192), std::string(8192, 'v'));
    // Both disks carry the space's block with the new UUID in place of the old.
    for (const char *disk : {"/dev/sda", "/dev/sdb"}) {
        // /dev/sdb belonged to no array before, so its block can only come from the migration.
        VEMO_BLOCK *block = space_block_alloc();
        ASSERT_EQ(space_disk_block_get(disk, block), 1) << disk;
        EXPECT_STREQ(block->szSpacePath, "/volume1");
        EXPECT_EQ(space_fixtures::Items(block->pRaidUUIDs), std::vector<std::string>{after->szUUID}) << disk;
        space_block_free(block);
    }
    // This record was loaded separately and is in no list, so it is released on its own; raid goes
    // with the space.
    raid_info_free(after);
    space_info_free(space);
}

TEST(SpaceMigrate, SoundPairOfAPoolIsRecreatedCleanWithItsVgBackAfterwards)
{
    Bench bench;
    ASSERT_EQ(Create("/dev/md2", RAID_LEVEL_1, 2, {"/dev/sda3", "/dev/sdb3"}), 0);
    ASSERT_EQ(raid_rebuild_wait("/dev/md2", RAID_STATUS_NORMAL), 0);
    ASSERT_EQ(lvm_pv_create("/dev/md2"), 0);
    ASSERT_EQ(lvm_fixtures::Lvm("vgcreate vg1 /dev/md2"), 0);
    // A real LV on the array, so that the test can see whether the volume group comes back usable
    // and not merely listed.
    ASSERT_EQ(system("/sbin/lvcreate -L 8M -n volume_1 vg1 >/dev/null 2>&1"), 0);
    RAID_INFO *raid = Info("/dev/md2");
    ASSERT_NE(raid, nullptr);
    SPACE_INFO *pool = space_fixtures::Space(SPACE_TYPE_STORAGE_POOL, SPACE_DEVICE_RAID, "/dev/vg1", "/dev/vg1");
    pool->pRaidList = space_fixtures::RaidList({raid});
    pool->pVG = space_fixtures::Vg("/dev/vg1", "vg-uuid");
    // The pool record is made by hand, so the LV has to be entered here under the path that
    // lvcreate gave it.
    LVM_LV_INFO *lv = lvm_lv_info_alloc();
    snprintf(lv->szPath, sizeof lv->szPath, "/dev/vg1/volume_1");
    lv->kind = LVM_LV_KIND_VOLUME;
    lvm_lv_info_push(&pool->pVG->pLVList, lv);
    bench.mdadm.Clear();

    g_steps.clear();
    // The partition of the second member takes the second place again.
    RAID_DISK *first = raid->pDisks;
    while (first && first->slot != 0) first = first->next;
    // The search goes by slot and does not assume that the disk list is in slot order. Null would
    // mean that no member holds slot 0.
    ASSERT_NE(first, nullptr);
    ASSERT_STREQ(first->szPath, "/dev/sda3");
    // /dev/sdb3 is already the mirror's second member here, unlike in the one-disk case, so
    // nothing has to be copied to it.
    SPACE_MIGRATE_REQ req{pool, raid, first, "/dev/sdb3", Record};
    ASSERT_EQ(space_migrate_raid1_to_5(&req), 0);

    EXPECT_EQ(g_steps, (Steps{{8, ""}, {10, "/dev/vg1"}, {5, "/dev/md2"}, {11, "/dev/vg1"}, {9, ""}}));
    const std::vector<std::string> creates = bench.Creates();
    ASSERT_EQ(creates.size(), 1u);
    // With two devices, RAID 5 parity is computed from a single data chunk and equals it. Two
    // members of a sound mirror therefore already form a consistent RAID 5 and need no sync.
    EXPECT_NE(creates[0].find("--assume-clean"), std::string::npos) << creates[0];
    EXPECT_EQ(Examined("/dev/sdb3", "Raid Level"), "raid5");
    // The VG came back on the re-created array with its LV.
    EXPECT_NE(lvm_fixtures::Capture("/sbin/lvm lvs --noheadings -o lv_name vg1 2>/dev/null").find("volume_1"),
              std::string::npos);
    // The node exists while the LV is active, so the group was activated again as well as found.
    EXPECT_TRUE(Exists("/dev/vg1/volume_1"));
    space_info_free(pool);
}

TEST(SpaceMigrate, RefusedOrFailedMigrationsLeaveTheMirrorAsItWas)
{
    Bench bench;
    WriteFile("/run/vemo_platform/time_scale", "1000\n");
    ASSERT_EQ(Create("/dev/md2", RAID_LEVEL_1, 1, {"/dev/sda3"}), 0);
    ASSERT_EQ(raid_rebuild_wait("/dev/md2", RAID_STATUS_NORMAL), 0);
    RAID_INFO *raid = Info("/dev/md2");
    ASSERT_NE(raid, nullptr);
    const std::string uuid = raid->szUUID;
    SPACE_INFO *space = space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md2", "/volume1");
    space->pRaidList = space_fixtures::RaidList({raid});
    // Loads the array afresh each time and compares it with the state before the first attempt.
    // The ASSERT inside leaves just this lambda, so the test goes on with the next case.
    auto unchanged = [&](const char *what) {
        RAID_INFO *now = Info("/dev/md2");
        ASSERT_NE(now, nullptr) << what;
        EXPECT_EQ(std::string(now->szUUID), uuid) << what;
        EXPECT_EQ(now->level, RAID_LEVEL_1) << what;
        EXPECT_EQ(now->raidDisks, 1) << what;
        raid_info_free(now);
        // An empty level means that the partition meant to join carries no superblock, even after
        // a create that failed.
        EXPECT_EQ(Examined("/dev/sdb3", "Raid Level"), "") << what;
    };

    // Storage actions on VGs are held by another process: steps 8, 10, 11
    // and 9, nothing else.
    {
        // The child must own the lock before the migration is tried, which Ready() confirms. It
        // lives inside this block because the next case has to get past the lock.
        BackgroundChild holder([] { return space_lock(SPACE_LOCK_ACTION_LVM_VG, 0) >= 0 ? 0 : 1; });
        ASSERT_TRUE(holder.Ready());
        bench.mdadm.Clear();
        g_steps.clear();
        SyslogCapture log;
        SPACE_MIGRATE_REQ req{space, raid, raid->pDisks, "/dev/sdb3", Record};
        EXPECT_EQ(space_migrate_raid1_to_5(&req), -1);
        // Step 5, the one naming the array, is missing, yet 11 and 9 still close what 10 and 8
        // opened.
        EXPECT_EQ(g_steps, (Steps{{8, ""}, {10, "/volume1"}, {11, "/volume1"}, {9, ""}}));
        EXPECT_TRUE(log.Contains("lock 'storage manager failed, vemoerr=[0x2E00"));
        // A command starting with -S would stop an array, so none may have been run.
        for (const std::string &line : bench.mdadm.CommandLines()) EXPECT_EQ(line.rfind("-S", 0), std::string::npos);
        unchanged("lock");
    }

    // The create fails: the old array is assembled again.
    WriteFile("/run/vemo_platform/md/faults", "create\n");
    {
        SyslogCapture log;
        // Runs without a callback, so the failure path must also cope with a null one.
        SPACE_MIGRATE_REQ req{space, raid, raid->pDisks, "/dev/sdb3", nullptr};
        EXPECT_EQ(space_migrate_raid1_to_5(&req), -1);
        EXPECT_TRUE(log.Contains("Failed to create /dev/md2 (RAID-1): designed: 2, spare: 0"));
        // The unchanged UUID shows that the mirror was assembled from its old superblock; a fresh
        // create would have given it a new one.
        unchanged("create");
    }

    // Without a readable data offset nothing is stopped.
    {
        // A disk record outside the mirror, pointing to a blank image, so there is no superblock
        // to read an offset from.
        RAID_DISK stranger{};
        snprintf(stranger.szPath, sizeof stranger.szPath, "/dev/sdc3");
        bench.mdadm.Clear();
        SPACE_MIGRATE_REQ req{space, raid, &stranger, "/dev/sdb3", Record};
        g_steps.clear();
        EXPECT_EQ(space_migrate_raid1_to_5(&req), -1);
        // Not even step 8 was reported, so the refusal comes before the first notification.
        EXPECT_TRUE(g_steps.empty());
        for (const std::string &line : bench.mdadm.CommandLines()) EXPECT_EQ(line.rfind("-S", 0), std::string::npos);
        unchanged("offset");
    }
    space_info_free(space);
}

namespace {

// A space on vg1 over a loop-backed /dev/md2 (RAID 1 of sda3 and sdb3) with
// the LVs given, 8 MiB each.
SPACE_INFO *SpaceOnVg(int type, const std::vector<std::string> &lvs)
{
    // The conditions run from left to right and stop at the first failure, which keeps the order
    // array, sync, physical volume, volume group. The tests treat null as a fatal setup error.
    if (Create("/dev/md2", RAID_LEVEL_1, 2, {"/dev/sda3", "/dev/sdb3"}) != 0 ||
        raid_rebuild_wait("/dev/md2", RAID_STATUS_NORMAL) != 0 || lvm_pv_create("/dev/md2") != 0 ||
        lvm_fixtures::Lvm("vgcreate vg1 /dev/md2") != 0)
        return nullptr;
    for (const std::string &lv : lvs)
        if (system(("/sbin/lvcreate -L 8M -n " + lv + " vg1 >/dev/null 2>&1").c_str()) != 0) return nullptr;
    // A volume's path and device are the LV /dev/vg1/lv, so the caller must ask for an LV named
    // "lv". A pool uses the VG path for path, reference and device alike.
    SPACE_INFO *s = space_fixtures::Space(
        type, SPACE_DEVICE_RAID, type == SPACE_TYPE_VOLUME ? "/dev/vg1/lv" : "/dev/vg1",
        type == SPACE_TYPE_VOLUME ? "/volume1" : "/dev/vg1", type == SPACE_TYPE_VOLUME ? "/dev/vg1/lv" : "/dev/vg1");
    s->pRaidList = space_fixtures::RaidList({Info("/dev/md2")});
    s->pVG = space_fixtures::Vg("/dev/vg1", "vg-uuid");
    return s;
}

// name:size in MiB of the LVs of vg1, and its PVs.
std::string LvSizes()
{
    // Sorting fixes the order, and tr squeezes the padding to single blanks, so a line starts with
    // one blank, as in " lv 8.00". The tests compare and cut the text on that basis.
    return lvm_fixtures::Capture(
        "/sbin/lvm lvs --noheadings --units m --nosuffix -o lv_name,lv_size vg1 2>/dev/null | sort | tr -s ' '");
}
std::string Pvs()
{
    return lvm_fixtures::Capture("/sbin/lvm pvs --noheadings -o pv_name,vg_name 2>/dev/null | sort | tr -s ' '");
}

}  // namespace

TEST(SpaceExpand, NewArrayJoinsTheVgAndAVolumeLvGrowsOverIt)
{
    Bench bench(0);
    // The volume starts as one 8 MiB LV on md2, so later growth is easy to tell.
    SPACE_INFO *volume = SpaceOnVg(SPACE_TYPE_VOLUME, {"lv"});
    ASSERT_NE(volume, nullptr);
    SzList *parts = List({"/dev/sdc3", "/dev/sdd3"});
    ASSERT_EQ(space_expand_by_create_raid(volume, "/dev/md3", RAID_LEVEL_1, parts), 0);
    const std::vector<std::string> creates = bench.Creates();
    // The setup's create of md2 is recorded too, so the new array is the last entry.
    ASSERT_EQ(creates.back().find("-C /dev/md3 -e 1.2"), 0u) << creates.back();
    EXPECT_EQ(creates.back().find("--assume-clean"), std::string::npos);
    EXPECT_EQ(Pvs(), " /dev/md2 vg1\n /dev/md3 vg1\n");
    // The LV took all the room of both arrays (about 2 x 60 MiB).
    const std::string sizes = LvSizes();
    ASSERT_EQ(sizes.rfind(" lv ", 0), 0u) << sizes;
    // Skips the four characters of " lv " to reach the number. Two members of 64 MiB give less
    // than 128 once metadata is taken off, so 100 proves that both arrays are used.
    EXPECT_GT(atof(sizes.c_str() + 4), 100.0) << sizes;
    // Every disk, old and new, carries the block naming both arrays.
    char md2[64] = "", md3[64] = "";
    // Both UUIDs are read from the arrays themselves, and the block must list them with the old
    // array first.
    ASSERT_EQ(raid_uuid_get("/dev/md2", md2, sizeof md2), 1);
    ASSERT_EQ(raid_uuid_get("/dev/md3", md3, sizeof md3), 1);
    for (const char *disk : {"/dev/sda", "/dev/sdb", "/dev/sdc", "/dev/sdd"}) {
        VEMO_BLOCK *block = space_block_alloc();
        ASSERT_EQ(space_disk_block_get(disk, block), 1) << disk;
        EXPECT_EQ(space_fixtures::Items(block->pRaidUUIDs), (std::vector<std::string>{md2, md3})) << disk;
        EXPECT_EQ(block->lvmFlag, 1) << disk;
        EXPECT_STREQ(block->szVGPath, "/dev/vg1") << disk;
        space_block_free(block);
    }
    // The expansion leaves the list of partitions to its caller.
    VLIBCSzListFree(parts);
    space_info_free(volume);
}

TEST(SpaceExpand, PoolLvsStayAsTheyAre)
{
    Bench bench(0);
    SPACE_INFO *pool = SpaceOnVg(SPACE_TYPE_STORAGE_POOL, {"volume_1", "iscsi_2"});
    ASSERT_NE(pool, nullptr);
    const std::string before = LvSizes();
    SzList *parts = List({"/dev/sdc3", "/dev/sdd3"});
    ASSERT_EQ(space_expand_by_create_raid(pool, "/dev/md3", RAID_LEVEL_1, parts), 0);
    EXPECT_EQ(Pvs(), " /dev/md2 vg1\n /dev/md3 vg1\n");
    // The group gained a whole array, yet the texts are identical: for a pool the new room stays
    // free instead of going to an LV.
    EXPECT_EQ(LvSizes(), before);
    VLIBCSzListFree(parts);
    space_info_free(pool);
}

TEST(SpaceExpand, ArrayNotActiveRightAfterCreationIsRemoved)
{
    Bench bench(0);
    // md2 is built while syncs still take no time. The slow sync set below is meant for md3 alone.
    SPACE_INFO *volume = SpaceOnVg(SPACE_TYPE_VOLUME, {"lv"});
    ASSERT_NE(volume, nullptr);
    const std::string before = LvSizes();
    // A resync that takes its time keeps the new array "active".
    WriteFile("/run/vemo_platform/md/sync_seconds", "5000\n");
    SzList *parts = List({"/dev/sdc3", "/dev/sdd3"});
    SyslogCapture log;
    EXPECT_EQ(space_expand_by_create_raid(volume, "/dev/md3", RAID_LEVEL_1, parts), -1);
    EXPECT_TRUE(log.Contains("Chech RAID [/dev/md3] state result is [0], not active right after creation, stop it."));
    EXPECT_FALSE(Exists("/sys/block/md3"));
    // The superblock is gone as well, so the partition can no longer be recognised as a member of
    // the stopped array.
    EXPECT_EQ(Examined("/dev/sdc3", "Raid Level"), "");
    // The group still has just md2, so the check of the new array comes before it is added.
    EXPECT_EQ(Pvs(), " /dev/md2 vg1\n");
    EXPECT_EQ(LvSizes(), before);

    // Missing pieces are refused before anything is made.
    SPACE_INFO *bare = space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md4", "/volume4");
    // bare was given neither a VG nor an array list. The next two calls leave out the name of the
    // array and the partitions.
    EXPECT_EQ(space_expand_by_create_raid(bare, "/dev/md3", RAID_LEVEL_1, parts), -1);
    EXPECT_EQ(space_expand_by_create_raid(volume, nullptr, RAID_LEVEL_1, parts), -1);
    EXPECT_EQ(space_expand_by_create_raid(volume, "/dev/md3", RAID_LEVEL_1, nullptr), -1);
    EXPECT_FALSE(Exists("/sys/block/md3"));
    VLIBCSzListFree(parts);
    space_info_free(bare);
    space_info_free(volume);
}

TEST(SpaceTaskProgress, NumbersAndTextsReachTheCallbackOfATask)
{
    SPACE_TASK_CTX ctx{};
    space_task_progress_notify(&ctx, 3, 7);  // no callback: nothing happens
    space_task_progress_notify_text(nullptr, 3, "x");
    // A lambda that becomes a plain function pointer cannot capture, but it can use a static
    // variable.
    static intptr_t seenValue;
    ctx.progress = [](SPACE_TASK_PROGRESS *p) {
        // Step 6 delivers a number and the other steps texts, so the callback reads value for the
        // one and passes the rest to Record.
        seenValue = p->step == 6 ? p->value : -1;
        if (p->step != 6) Record(p);
    };
    g_steps.clear();
    space_task_progress_notify(&ctx, 6, 42);
    EXPECT_EQ(seenValue, 42);
    space_task_progress_notify_text(&ctx, 4, "/dev/md3");
    space_task_progress_notify_text(&ctx, 5, nullptr);
    // A null text still produces a notification, and its text is recorded as "".
    EXPECT_EQ(g_steps, (Steps{{4, "/dev/md3"}, {5, ""}}));
}
