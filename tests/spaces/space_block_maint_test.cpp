// Filling, rewriting and clearing the space super blocks of a space: image
// files stand for the disks /dev/sdX (which carry the blocks) and for their
// data partitions, arrays are made by the stand-in mdadm.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../devices/disk_fixtures.h"
#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_lvm.h"
#include "vemo_space_block.h"
#include "vemo_space_task.h"

using namespace vemo::test;
using space_fixtures::Items;

namespace {

// The whole-disk images only have to reach past the super block, so 1 MiB is enough. The
// partitions are array members and get 64 MiB each.
constexpr unsigned long long kDiskBytes = 1ull << 20;
constexpr unsigned long long kMember = 64ull << 20;

// Owns one block for the length of a scope, so an ASSERT that leaves the test early still frees
// it. It must not be copied, as both copies would free the same pointer; the same holds for the
// two structs below.
struct BlockPtr {
    VEMO_BLOCK *p = space_block_alloc();
    ~BlockPtr() { space_block_free(p); }
    VEMO_BLOCK *operator->() { return p; }
};

struct ListPtr {
    SzList *p;
    explicit ListPtr(const std::vector<std::string> &items) : p(VLIBCSzListAlloc(512))
    {
        // The push gets the address of p and may replace the pointer as the list grows, so p
        // should be taken from this struct when needed and not kept elsewhere.
        for (const std::string &s : items) VLIBCSzListPush(&p, s.c_str());
    }
    ~ListPtr() { VLIBCSzListFree(p); }
};

// Frees a whole space with what the test hung on it, such as the array list and the VG. Those
// parts must not be freed separately.
struct SpacePtr {
    SPACE_INFO *p;
    ~SpacePtr() { space_info_free(p); }
};

// Sets up four whole disks, sda to sdd, that carry the super blocks, and partitions that serve as
// array members. The tests rely on the step from a member such as /dev/sda5 to its disk /dev/sda,
// because arrays name partitions while blocks are read from disks.
class SpaceBlockMaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk_fixtures::WritePortConfig();
        md_fixtures::InstallMdadmStandin();
        for (const char *d : {"/dev/sda", "/dev/sdb", "/dev/sdc", "/dev/sdd"}) disk_fixtures::MakeImage(d, kDiskBytes);
        // sda6 and sdb6 allow a second array on the same two disks, and a further member to add
        // later.
        for (const char *p : {"/dev/sda5", "/dev/sdb5", "/dev/sdc5", "/dev/sdd5", "/dev/sda6", "/dev/sdb6"})
            md_fixtures::WriteImage(p, kMember);
    }

    static void Create(const char *md, int level, const std::vector<std::string> &devs)
    {
        ListPtr l(devs);
        RAID_CREATE_INFO req{md, nullptr, level, 0, static_cast<int32_t>(devs.size()), 0, l.p, 0};
        ASSERT_EQ(raid_create(&req), 0) << md;
    }

    // Reads the UUID that the array really got, because it is not known beforehand. On failure the
    // answer is an empty string, which then fails the caller's comparison.
    static std::string Uuid(const char *md)
    {
        char uuid[64] = "";
        EXPECT_EQ(raid_uuid_get(md, uuid, sizeof uuid), 1) << md;
        return uuid;
    }

    // A volume space over the arrays as the md driver shows them.
    static SPACE_INFO *Volume(const char *path, const char *reference, const std::vector<const char *> &mds)
    {
        // The arrays must have been made by Create before, because their records are read back
        // here. They go into the space's list, and the caller's SpacePtr frees them with the
        // space.
        SPACE_INFO *s = space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, path, reference);
        std::vector<RAID_INFO *> raids;
        for (const char *md : mds) {
            RAID_INFO *r = nullptr;
            EXPECT_EQ(raid_info_get(md, &r), 1) << md;
            raids.push_back(r);
        }
        s->pRaidList = space_fixtures::RaidList(raids);
        return s;
    }

    static std::vector<std::string> Members(const char *md)
    {
        std::vector<std::string> members;
        RAID_INFO *info = nullptr;
        EXPECT_EQ(raid_info_get(md, &info), 1) << md;
        for (RAID_DISK *d = info ? info->pDisks : nullptr; d; d = d->next) members.push_back(d->szPath);
        raid_info_free(info);
        // Sorted because the order of the member list is no part of what the tests check; expected
        // lists must be written in sorted order as well.
        std::sort(members.begin(), members.end());
        return members;
    }

    // A block as an earlier write left it on the disks.
    static void WriteOldBlock(const std::vector<std::string> &disks, const std::vector<std::string> &uuids,
                              int crossFlag)
    {
        // The values differ on purpose from those of the tests' spaces: /volume7, reuse_9 and
        // /dev/vg7 can only come from this block. A test can thus tell a block that was kept from
        // one filled anew from the space.
        BlockPtr b;
        strcpy(b->szMagic, VEMO_BLOCK_MAGIC);
        b->version = 5;
        b->spaceType = SPACE_TYPE_VOLUME;
        strcpy(b->szSpacePath, "/volume7");
        strcpy(b->szDescription, "kept as it was");
        strcpy(b->szReuseSpaceId, "reuse_9");
        b->crossFlag = crossFlag;
        b->lvmFlag = 1;
        strcpy(b->szVGPath, "/dev/vg7");
        b->pvCount = 1;
        for (const std::string &u : uuids) VLIBCSzListPush(&b->pRaidUUIDs, u.c_str());
        ListPtr l(disks);
        ASSERT_EQ(space_disk_block_set(l.p, b.p), 0);
    }

    static void ExpectOnDisk(const char *disk, const std::vector<std::string> &uuids, const char *spacePath,
                             int crossFlag)
    {
        // Reads into a fresh block, so what is compared comes from the disk and not from memory.
        // The answer 1 means a block was found; other tests show 0 for a disk without one.
        BlockPtr back;
        ASSERT_EQ(space_disk_block_get(disk, back.p), 1) << disk;
        EXPECT_STREQ(back->szMagic, VEMO_BLOCK_MAGIC) << disk;
        EXPECT_EQ(back->version, 5) << disk;
        EXPECT_STREQ(back->szSpacePath, spacePath) << disk;
        EXPECT_EQ(back->crossFlag, crossFlag) << disk;
        EXPECT_EQ(Items(back->pRaidUUIDs), uuids) << disk;
    }
};

}  // namespace

// Runs the actions that need no space record over one prepared block. Each row shows which fields
// an action sets and which it leaves alone.
TEST_F(SpaceBlockMaint, InitFromRequestDeviceUuidsAndDefault)
{
    ListPtr disks({"/dev/sda", "/dev/sdb"});
    ListPtr uuids({"u-1", "u-2"});
    // With action 3 the space path is derived from the device: /dev/md2 gives /volume1, one less
    // than its number, /dev/md102 gives /volumeX2, and /dev/vg3 gives /volume3. A name that starts
    // like an array or VG but has no proper number fails.
    struct Case {
        int action;
        const char *device;
        int lvmFlag;
        int rc;
        const char *spacePath;
        std::vector<std::string> raids;
    } cases[] = {
        {3, "/dev/md2", 0, 0, "/volume1", {"u-1", "u-2"}},
        {3, "/dev/md102", 0, 0, "/volumeX2", {"u-1", "u-2"}},
        {3, "/dev/vg1000", 1, 0, "/volume1", {"u-1", "u-2"}},
        {3, "/dev/vg3", 1, 0, "/volume3", {"u-1", "u-2"}},
        {3, "/dev/sdb3", 0, 0, "/volume5", {"u-1", "u-2"}},  // other paths leave the space path
        {3, "/dev/vg3x", 0, -1, nullptr, {}},
        {3, "/dev/md", 0, -1, nullptr, {}},
        {2, nullptr, 0, 0, "/volume5", {"u-1", "u-2"}},
        {4, nullptr, 0, 0, "/volume1", {"old"}},
        {5, nullptr, 0, -1, nullptr, {}},
    };
    for (const Case &c : cases) {
        BlockPtr b;
        // These old values make untouched fields visible. Action 2 keeps /volume5 and the LUN type
        // but replaces the UUIDs; action 4 goes back to /volume1 and the volume type but keeps
        // "old".
        strcpy(b->szSpacePath, "/volume5");
        b->crossFlag = 1;
        b->spaceType = SPACE_TYPE_ISCSI_LUN;
        VLIBCSzListPush(&b->pRaidUUIDs, "old");
        SPACE_BLOCK_INIT_REQ req{};
        req.action = c.action;
        req.szDevicePath = c.device;
        req.pRaidUUIDs = uuids.p;
        req.pDisks = disks.p;
        req.lvmFlag = c.lvmFlag;
        // The VG fields are filled in every row, also in those without the LVM flag, to show that
        // they are taken only together with the flag.
        strcpy(req.szVGPath, "/dev/vg3");
        strcpy(req.szVGUUID, "vg-uuid");
        req.pvCount = 2;
        SyslogCapture log;
        const std::string what = std::to_string(c.action) + " " + (c.device ? c.device : "");
        ASSERT_EQ(space_block_init(b.p, &req), c.rc) << what;
        if (c.rc != 0) {
            if (c.action == 3) {
                // Index 5 is the first letter after "/dev/", so v means a VG path and m an array.
                // Failing rows of other actions have no device, hence the check on the action
                // first.
                EXPECT_TRUE(log.Contains(c.device[5] == 'v' ? "Bad VG path: [" : "Bad RAID path: [")) << what;
            }
            // After a refused fill the block's content is not defined by this test, so the field
            // checks are skipped.
            continue;
        }
        EXPECT_STREQ(b->szMagic, VEMO_BLOCK_MAGIC) << what;
        EXPECT_EQ(b->version, 5) << what;
        EXPECT_STREQ(b->szSpacePath, c.spacePath) << what;
        EXPECT_EQ(b->crossFlag, 0) << what;  // all disks in the box
        EXPECT_EQ(Items(b->pRaidUUIDs), c.raids) << what;
        EXPECT_EQ(b->spaceType, c.action == 2 ? SPACE_TYPE_ISCSI_LUN : SPACE_TYPE_VOLUME) << what;
        if (c.action == 3) {
            EXPECT_EQ(b->lvmFlag, c.lvmFlag) << what;
            EXPECT_STREQ(b->szVGPath, c.lvmFlag ? "/dev/vg3" : "") << what;
            EXPECT_EQ(b->pvCount, c.lvmFlag ? 2 : 0) << what;
        }
    }

    // Required fields of each action.
    BlockPtr b;
    // A request with all fields zero lacks something for each of these four actions, and each must
    // be refused with the same message.
    SPACE_BLOCK_INIT_REQ bare{};
    for (int action : {0, 1, 2, 3}) {
        bare.action = action;
        SyslogCapture log;
        EXPECT_EQ(space_block_init(b.p, &bare), -1) << action;
        EXPECT_TRUE(log.Contains("Bad parameters")) << action;
    }
    EXPECT_EQ(space_block_init(nullptr, &bare), -1);
    EXPECT_EQ(space_block_init(b.p, nullptr), -1);
}

TEST_F(SpaceBlockMaint, InitFromBuildRequestCopiesItsFieldsAndArrays)
{
    // Both arrays have to run before the fill, because the request names them by path and the
    // block stores their UUIDs.
    Create("/dev/md2", RAID_LEVEL_1, {"/dev/sda5", "/dev/sdb5"});
    Create("/dev/md3", RAID_LEVEL_1, {"/dev/sda6", "/dev/sdb6"});
    ListPtr disks({"/dev/sda", "/dev/sdb"});
    ListPtr mds({"/dev/md2", "/dev/md3"});
    SPACE_BLOCK_INIT_REQ req{};
    req.action = SPACE_BLOCK_FROM_REQUEST;
    req.spaceType = SPACE_TYPE_STORAGE_POOL;
    strcpy(req.szSpacePath, "/dev/vg1000");
    strcpy(req.szReuseSpaceId, "reuse_2");
    strcpy(req.szDescription, "pool of the office");
    req.ssdCacheMode = 1;
    strcpy(req.szSsdCacheUUID, "ssd-7");
    req.pMdPaths = mds.p;
    req.pDisks = disks.p;
    strcpy(req.szVGPath, "/dev/vg1000");  // not taken without the LVM flag
    BlockPtr b;
    ASSERT_EQ(space_block_init(b.p, &req), 0);
    EXPECT_EQ(b->spaceType, SPACE_TYPE_STORAGE_POOL);
    EXPECT_STREQ(b->szSpacePath, "/dev/vg1000");
    EXPECT_STREQ(b->szReuseSpaceId, "reuse_2");
    EXPECT_STREQ(b->szDescription, "pool of the office");
    EXPECT_EQ(b->ssdCacheMode, 1);
    EXPECT_STREQ(b->szSsdCacheUUID, "ssd-7");
    EXPECT_EQ(b->lvmFlag, 0);
    EXPECT_STREQ(b->szVGPath, "");
    // The UUIDs stand in the order of pMdPaths. Both arrays lie on the same two disks, which does
    // not merge their entries.
    EXPECT_EQ(Items(b->pRaidUUIDs), (std::vector<std::string>{Uuid("/dev/md2"), Uuid("/dev/md3")}));

    // The same request is used again with the flag set, on a fresh block, so the VG fields can
    // only come from this second fill.
    req.lvmFlag = 1;
    strcpy(req.szVGUUID, "vg-u");
    req.pvCount = 2;
    BlockPtr lvm;
    ASSERT_EQ(space_block_init(lvm.p, &req), 0);
    EXPECT_EQ(lvm->lvmFlag, 1);
    EXPECT_STREQ(lvm->szVGPath, "/dev/vg1000");
    EXPECT_STREQ(lvm->szVGUUID, "vg-u");
    EXPECT_EQ(lvm->pvCount, 2);

    // An array whose UUID cannot be read fails the fill.
    ListPtr missing({"/dev/md2", "/dev/md9"});
    req.pMdPaths = missing.p;
    BlockPtr bad;
    SyslogCapture log;
    EXPECT_EQ(space_block_init(bad.p, &req), -1);
    EXPECT_TRUE(log.Contains("Failed to get RAID UUID: ret = "));
}

// None of the disks carries a block here, so each field has to come from the space record. The
// next test covers the opposite case, where a block on the disks wins over the record.
TEST_F(SpaceBlockMaint, InitFromSpaceWithoutBlockFillsFromTheSpace)
{
    Create("/dev/md2", RAID_LEVEL_1, {"/dev/sda5", "/dev/sdb5"});
    Create("/dev/md3", RAID_LEVEL_1, {"/dev/sdc5", "/dev/sdd5"});
    SpacePtr space{Volume("/dev/md2", "/volume1", {"/dev/md2"})};
    SPACE_BLOCK_INIT_REQ req{};
    req.action = SPACE_BLOCK_FROM_SPACE;
    req.pSpace = space.p;
    BlockPtr b;
    ASSERT_EQ(space_block_init(b.p, &req), 0);
    EXPECT_EQ(b->spaceType, SPACE_TYPE_VOLUME);
    EXPECT_STREQ(b->szSpacePath, "/volume1");
    EXPECT_EQ(b->lvmFlag, 0);
    EXPECT_EQ(b->pvCount, 0);
    // The same 3 that space_block_clear leaves in this field, so it is the value of a space
    // without cache settings.
    EXPECT_EQ(b->ssdCacheMode, 3);
    EXPECT_STREQ(b->szReuseSpaceId, "reuse_1");  // a volume on its own device
    EXPECT_EQ(Items(b->pRaidUUIDs), (std::vector<std::string>{Uuid("/dev/md2")}));

    // A volume of a VG on an LV of a pool takes the VG and no reuse id; a
    // joining array adds one PV and its UUID.
    SpacePtr pooled{Volume("/dev/vg1/volume_1", "/volume2", {"/dev/md2"})};
    // The device now differs from the space's own path, unlike in the first case, and that is
    // where the reuse id is left empty.
    strcpy(pooled.p->szDevice, "/dev/mapper/vg1-volume_1");
    pooled.p->pVG = space_fixtures::Vg("/dev/vg1", "vg-uuid-1");
    // One designed PV plus the joining array /dev/md3 gives the count of 2 expected below.
    pooled.p->pVG->designedPVCount = 1;
    req.pSpace = pooled.p;
    req.szMdPath = "/dev/md3";
    BlockPtr v;
    ASSERT_EQ(space_block_init(v.p, &req), 0);
    EXPECT_EQ(v->lvmFlag, 1);
    EXPECT_STREQ(v->szVGPath, "/dev/vg1");
    EXPECT_STREQ(v->szVGUUID, "vg-uuid-1");
    EXPECT_EQ(v->pvCount, 2);
    EXPECT_STREQ(v->szReuseSpaceId, "");
    EXPECT_STREQ(v->szSpacePath, "/volume2");
    // The space's own arrays come first and the joining one is added at the end.
    EXPECT_EQ(Items(v->pRaidUUIDs), (std::vector<std::string>{Uuid("/dev/md2"), Uuid("/dev/md3")}));

    // A joining array that does not run fails the fill.
    req.szMdPath = "/dev/md9";
    BlockPtr bad;
    SyslogCapture log;
    EXPECT_EQ(space_block_init(bad.p, &req), -1);
    EXPECT_TRUE(log.Contains("Failed to get RAID [/dev/md9] info"));
}

TEST_F(SpaceBlockMaint, InitFromSpaceKeepsTheBlockOfItsDisks)
{
    Create("/dev/md2", RAID_LEVEL_1, {"/dev/sda5", "/dev/sdb5"});
    Create("/dev/md3", RAID_LEVEL_1, {"/dev/sdc5", "/dev/sdd5"});
    // The block says /volume7 while the space below says /volume1, and its UUID is not the real
    // one of /dev/md2. The fill must trust the block in both points.
    WriteOldBlock({"/dev/sda", "/dev/sdb"}, {"old-uuid"}, 0);
    SpacePtr space{Volume("/dev/md2", "/volume1", {"/dev/md2"})};
    SPACE_BLOCK_INIT_REQ req{};
    req.action = SPACE_BLOCK_FROM_SPACE;
    req.pSpace = space.p;
    req.szMdPath = "/dev/md3";
    BlockPtr b;
    ASSERT_EQ(space_block_init(b.p, &req), 0);
    EXPECT_STREQ(b->szSpacePath, "/volume7");
    EXPECT_STREQ(b->szDescription, "kept as it was");
    EXPECT_STREQ(b->szReuseSpaceId, "reuse_9");
    EXPECT_STREQ(b->szVGPath, "/dev/vg7");
    EXPECT_EQ(b->lvmFlag, 1);
    // The old block counts one PV and the joining array adds one. The LVM flag also comes from the
    // block, as the space itself has no VG.
    EXPECT_EQ(b->pvCount, 2);
    // "old-uuid" stays although /dev/md2 has another UUID: the fill only appends the joining array
    // and does not correct earlier entries.
    EXPECT_EQ(Items(b->pRaidUUIDs), (std::vector<std::string>{"old-uuid", Uuid("/dev/md3")}));
}

// An update reads the block of the space's disks, swaps one array UUID, works out the cross flag
// again and writes the result to the members' disks and the new disks.
TEST_F(SpaceBlockMaint, UpdateRewritesTheSpaceAndItsNewDisks)
{
    Create("/dev/md2", RAID_LEVEL_1, {"/dev/sda5", "/dev/sdb5"});
    // The old block names the array twice; only the first entry changes.
    // It was written when the space crossed into an expansion unit.
    WriteOldBlock({"/dev/sda", "/dev/sdb"}, {"other", "old-uuid", "old-uuid"}, 1);
    SpacePtr space{Volume("/dev/md2", "/volume1", {"/dev/md2"})};
    ListPtr newDisks({"/dev/sdc5"});  // a partition path names its disk
    SPACE_BLOCK_UPDATE_REQ req{};
    req.pSpace = space.p;
    req.szOldRaidUUID = "old-uuid";
    req.szNewRaidUUID = "new-uuid";
    req.pNewDisks = newDisks.p;
    ASSERT_EQ(space_block_update(&req), 0);
    // sdc had no block before and now gets the full one, equal to those on sda and sdb. The flag
    // falls from 1 to 0 because all the disks are internal.
    for (const char *d : {"/dev/sda", "/dev/sdb", "/dev/sdc"})
        ExpectOnDisk(d, {"other", "new-uuid", "old-uuid"}, "/volume7", 0);
    BlockPtr untouched;
    // sdd is neither a member's disk nor a new one, so nothing may be written to it.
    EXPECT_EQ(space_disk_block_get("/dev/sdd", untouched.p), 0);

    // An old UUID not in the block changes nothing but the cross flag.
    WriteOldBlock({"/dev/sda", "/dev/sdb"}, {"other"}, 1);
    req.szOldRaidUUID = "absent";
    // Null is allowed and means that no further disks get the block.
    req.pNewDisks = nullptr;
    ASSERT_EQ(space_block_update(&req), 0);
    ExpectOnDisk("/dev/sda", {"other"}, "/volume7", 0);

    // A disk that cannot take the block fails the update.
    ListPtr bad({"/dev/sdz"});
    // No image stands for /dev/sdz, so the write fails there and the update must report it.
    req.pNewDisks = bad.p;
    SyslogCapture log;
    EXPECT_EQ(space_block_update(&req), -1);
    EXPECT_TRUE(log.Contains("Failed to set disk vemo block"));
    SPACE_BLOCK_UPDATE_REQ empty{};
    EXPECT_EQ(space_block_update(&empty), -1);
    EXPECT_EQ(space_block_update(nullptr), -1);
}

TEST_F(SpaceBlockMaint, RemoveAndClear)
{
    Create("/dev/md2", RAID_LEVEL_1, {"/dev/sda5", "/dev/sdb5"});
    // sdc gets a block as well but is no member of the array, so it shows that a removal stays
    // within the space's own disks.
    WriteOldBlock({"/dev/sda", "/dev/sdb", "/dev/sdc"}, {"u"}, 0);
    SpacePtr space{Volume("/dev/md2", "/volume1", {"/dev/md2"})};
    ASSERT_EQ(space_block_remove(space.p), 0);
    for (const char *d : {"/dev/sda", "/dev/sdb"}) {
        // Reads the raw bytes, because space_disk_block_get only tells that no block was found and
        // not what was left on the disk.
        const std::string raw = ReadFile(d).value_or("").substr(VEMO_BLOCK_OFFSET, 68);
        EXPECT_EQ(raw, std::string(68, '\0')) << d << ": no magic, version 0";
        BlockPtr back;
        // The answer is 0, no block, and not an error: a cleaned disk can still be read.
        EXPECT_EQ(space_disk_block_get(d, back.p), 0) << d;
    }
    BlockPtr other;
    EXPECT_EQ(space_disk_block_get("/dev/sdc", other.p), 1) << "not a member";

    // A space without disks, and bad arguments.
    SpacePtr bare{space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md4", "/volume3")};
    SyslogCapture log;
    EXPECT_EQ(space_block_remove(bare.p), -1);
    EXPECT_TRUE(log.Contains("Failed to enum disks of space '/dev/md4'"));
    EXPECT_EQ(space_block_remove(nullptr), -1);
    EXPECT_EQ(space_disk_block_remove(nullptr), -1);
    ListPtr missing({"/dev/sdz"});
    EXPECT_EQ(space_disk_block_remove(missing.p), -1);
    EXPECT_TRUE(log.Contains("Failed to clean vemo block"));

    BlockPtr b;
    ASSERT_EQ(space_disk_block_get("/dev/sdc", b.p), 1);
    // Clearing has to empty the list in place. The pointer is kept to check that the same list is
    // still there with 0 items, ready for new pushes.
    SzList *list = b->pRaidUUIDs;
    space_block_clear(b.p);
    EXPECT_STREQ(b->szMagic, "");
    // A cleared block in memory gets version 5 again, while a removal leaves version 0 on the
    // disk. The two must not be mixed up.
    EXPECT_EQ(b->version, 5);
    EXPECT_EQ(b->spaceType, 0);
    EXPECT_STREQ(b->szSpacePath, "");
    EXPECT_STREQ(b->szDescription, "");
    EXPECT_STREQ(b->szReuseSpaceId, "");
    EXPECT_EQ(b->ssdCacheMode, 3);
    EXPECT_EQ(b->lvmFlag, 0);
    EXPECT_STREQ(b->szVGPath, "");
    EXPECT_EQ(b->pvCount, 0);
    EXPECT_EQ(b->pRaidUUIDs, list);
    EXPECT_EQ(b->pRaidUUIDs->nItem, 0);
    // Clearing null must do nothing; the test only has to get past this call.
    space_block_clear(nullptr);
}

// Adding works on two lists: the partitions passed in join the array, and the whole disks named in
// the task context receive the super block. The two are checked apart because only a failed join
// fails the call.
TEST_F(SpaceBlockMaint, AddDiskJoinsTheArrayAndRecordsTheNewDisks)
{
    Create("/dev/md2", RAID_LEVEL_1, {"/dev/sda5", "/dev/sdb5"});
    WriteOldBlock({"/dev/sda", "/dev/sdb"}, {"u"}, 0);
    SpacePtr space{Volume("/dev/md2", "/volume1", {"/dev/md2"})};
    ListPtr groupDisks({"/dev/sdc", "/dev/sdd"});
    // The group and the lists are locals that the context only points at, so they have to live as
    // long as the context is used.
    SPACE_RAID_DISK_GROUP group{groupDisks.p, nullptr, nullptr};
    ListPtr ignored({"/dev/sdz"});  // the groups take precedence
    SPACE_TASK_CTX ctx{};
    ctx.pSpace = space.p;
    ctx.pDisks = ignored.p;
    ctx.pGroups = &group;
    SPACE_RAID_ACTION action{};
    strcpy(action.szMdPath, "/dev/md2");
    ListPtr parts({"/dev/sdc5", "/dev/sdd5"});
    // Success alone does not prove that the groups were used, since a failed block write would
    // also answer 0. The check on sdc and sdd below does.
    ASSERT_EQ(space_raid_add_disk(&ctx, &action, parts.p), 0);
    EXPECT_EQ(Members("/dev/md2"), (std::vector<std::string>{"/dev/sda5", "/dev/sdb5", "/dev/sdc5", "/dev/sdd5"}));
    for (const char *d : {"/dev/sda", "/dev/sdb", "/dev/sdc", "/dev/sdd"}) ExpectOnDisk(d, {"u"}, "/volume7", 0);

    // Without groups the task's disk list is recorded; a rewrite that fails
    // there leaves the added partition in the array and answers success.
    md_fixtures::WriteImage("/dev/sda6", kMember);
    // /dev/sdz cannot take a block, which makes the rewrite fail after the partition has joined. A
    // 0 from this function therefore tells only that the partitions are in the array; the failed
    // block shows in the log.
    ListPtr taskDisks({"/dev/sdz"});
    ctx.pGroups = nullptr;
    ctx.pDisks = taskDisks.p;
    ListPtr one({"/dev/sda6"});
    SyslogCapture log;
    EXPECT_EQ(space_raid_add_disk(&ctx, &action, one.p), 0);
    EXPECT_TRUE(log.Contains("Failed to update vemo-block of /dev/md2"));
    EXPECT_EQ(Members("/dev/md2"),
              (std::vector<std::string>{"/dev/sda5", "/dev/sda6", "/dev/sdb5", "/dev/sdc5", "/dev/sdd5"}));

    // The first partition that cannot be added ends the work.
    WriteFile("/run/vemo_platform/md/faults", "add\n");
    ListPtr more({"/dev/sdb6", "/dev/sda6"});
    EXPECT_EQ(space_raid_add_disk(&ctx, &action, more.p), -1);
    EXPECT_TRUE(log.Contains("Failed to add /dev/sdb6 into /dev/md2"));
    EXPECT_EQ(space_raid_add_disk(&ctx, nullptr, more.p), -1);
    EXPECT_EQ(space_raid_add_disk(nullptr, &action, more.p), -1);
    EXPECT_EQ(space_raid_add_disk(&ctx, &action, nullptr), -1);
    EXPECT_TRUE(log.Contains("bad parameters"));
}

// The search walks the members in list order and goes from each partition to its disk. A disk that
// cannot be read is logged and passed over, one without a block is passed over too, and the first
// block found ends the search.
TEST_F(SpaceBlockMaint, RaidBlockComesFromTheFirstMemberThatHasOne)
{
    // sde is on no configured port: its read fails and the search goes on.
    // The fixture puts each member first: the list reads sde5, sda5, sdb5,
    // sdc5.
    RAID_INFO *raid =
        space_fixtures::Raid("/dev/md2", RAID_LEVEL_5, {"/dev/sdc5", "/dev/sdb5", "/dev/sda5", "/dev/sde5"});
    ASSERT_STREQ(raid->pDisks->szPath, "/dev/sde5");
    // sdb and sdc carry different UUIDs, so the result shows which disk was used. sdb5 stands
    // before sdc5 in the list, so "from-sdb" must win.
    WriteOldBlock({"/dev/sdb"}, {"from-sdb"}, 0);
    WriteOldBlock({"/dev/sdc"}, {"from-sdc"}, 0);
    BlockPtr b;
    SyslogCapture log;
    EXPECT_EQ(space_raid_block_get(raid, b.p), 1);
    EXPECT_EQ(Items(b->pRaidUUIDs), std::vector<std::string>{"from-sdb"});
    EXPECT_TRUE(log.Contains("Failed to get VEMO-block of '/dev/sde5'"));

    RAID_INFO *none = space_fixtures::Raid("/dev/md3", RAID_LEVEL_1, {"/dev/sda5", "/dev/sdd5"});
    // Neither sda nor sdd has a block, which gives 0. Callers must tell this from the -1 for
    // missing arguments.
    EXPECT_EQ(space_raid_block_get(none, b.p), 0);
    EXPECT_EQ(space_raid_block_get(nullptr, b.p), -1);
    EXPECT_EQ(space_raid_block_get(none, nullptr), -1);
    // These arrays belong to no space, so the test has to free them itself.
    raid_info_free(none);
    raid_info_free(raid);
}
