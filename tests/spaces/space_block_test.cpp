// The space super block at byte 20480 of a disk: sparse image files stand
// for the disks /dev/sdX of the box (internal by the port configuration).
#include <endian.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../devices/disk_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_space_block.h"

using disk_fixtures::MakeImage;
using disk_fixtures::WriteAt;
using vemo::test::ReadFile;

namespace {

// 1 MiB leaves room for the block area: 20480 + 4096 = 24576 bytes, well below 1048576.
const unsigned long long kDiskBytes = 1ull << 20;

// Four bytes, most significant first, whatever the host order: BE(5) gives 00 00 00 05. The
// explicit length 4 keeps the zero bytes, at which a plain C string would end.
std::string BE(uint32_t v)
{
    const uint32_t w = htobe32(v);
    return std::string(reinterpret_cast<const char *>(&w), 4);
}

// Counterpart of BE() for version 1 blocks stored least significant byte first: LE(1) gives 01 00
// 00 00.
std::string LE(uint32_t v)
{
    const uint32_t w = htole32(v);
    return std::string(reinterpret_cast<const char *>(&w), 4);
}

// A fixed-width text field as the disk holds it: the text, then NUL bytes up to `width`. resize()
// also cuts, so a text longer than `width` would lose its tail without notice.
std::string Field(const std::string &text, size_t width)
{
    std::string f = text;
    f.resize(width, '\0');
    return f;
}

// The bytes of the block area of a disk image, `n` bytes from 20480.
std::string BlockBytes(const std::string &disk, size_t n = 4096)
{
    // A missing image reads as an empty string, and substr() then throws because the offset lies
    // past its end, so the test fails instead of comparing nothing. An image that ends early gives
    // fewer than `n` bytes.
    return ReadFile(disk).value_or("").substr(VEMO_BLOCK_OFFSET, n);
}

// Ties a block to a scope, so a failed ASSERT that leaves the test early still frees it. Hand on
// `b.p`, not a BlockPtr: a copy would hold the same pointer and free it a second time.
struct BlockPtr {
    VEMO_BLOCK *p = space_block_alloc();
    ~BlockPtr() { space_block_free(p); }
    VEMO_BLOCK *operator->() { return p; }
};

class SpaceBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // sdb, sdc and sdd get images; sde gets none, which lets a test meet a missing disk. The
        // images start as zeros, so a read before any write finds no block.
        disk_fixtures::WritePortConfig();
        for (const char *d : {"/dev/sdb", "/dev/sdc", "/dev/sdd"}) MakeImage(d, kDiskBytes);
    }

    // A version-5 block with every field set.
    static void Fill(VEMO_BLOCK *b)
    {
        strcpy(b->szMagic, VEMO_BLOCK_MAGIC);
        b->version = 5;
        b->spaceType = 1;
        strcpy(b->szSpacePath, "/volume2");
        strcpy(b->szReuseSpaceId, "reuse_4");
        strcpy(b->szDescription, "photos of the team");
        b->crossFlag = 1;
        // 2 differs from the 3 that a reset block holds, so a reader that skipped this field would
        // be noticed.
        b->ssdCacheMode = 2;
        strcpy(b->szSsdCacheUUID, "cache-uuid-7");
        b->lvmFlag = 1;
        strcpy(b->szVGPath, "/dev/vg1");
        strcpy(b->szVGUUID, "vg-uuid-abc");
        b->pvCount = 2;
        // Pushing appends, so Fill() wants a fresh block: a second call on the same one would
        // leave four UUIDs instead of two.
        VLIBCSzListPush(&b->pRaidUUIDs, "11111111:22222222:33333333:44444444");
        VLIBCSzListPush(&b->pRaidUUIDs, "aaaaaaaa:bbbbbbbb:cccccccc:dddddddd");
    }

    // The caller owns the list and frees it with VLIBCSzListFree(); the tests do so right after
    // the write, as the block on the disk no longer needs it.
    static SzList *Disks(const std::vector<std::string> &names)
    {
        SzList *l = VLIBCSzListAlloc(512);
        for (const auto &n : names) VLIBCSzListPush(&l, n.c_str());
        return l;
    }
};

}  // namespace

// Pins the version 5 layout in three ways: the whole 4096-byte area against a golden file, each
// field at its own offset, and a read back through the library. The offset table names the field
// that moved when the golden comparison fails.
TEST_F(SpaceBlock, Version5IsWrittenFieldByFieldAndReadsBackEqual)
{
    BlockPtr b;
    Fill(b.p);
    SzList *disks = Disks({"/dev/sdb3"});  // a partition path names its disk
    ASSERT_EQ(space_disk_block_set(disks, b.p), 0);
    VLIBCSzListFree(disks);

    const std::string raw = BlockBytes("/dev/sdb");
    vemo::test::ExpectGolden("space_block_v5", raw);
    // Each offset is the previous one plus that field's width: the path starts at 64 + 4 + 4 = 72
    // and ends at 72 + 256 = 328, where the reuse id begins. Numbers take 4 bytes, each RAID UUID
    // 64, so the second UUID is at 1628 + 64 = 1692 and the block ends at 1756.
    const struct {
        size_t offset;
        std::string bytes;
    } fields[] = {
        {0, Field("VEMOTRIX_SUPER_BLOCK", 64)},
        {64, std::string("\0\0\0\5", 4)},
        {68, BE(1)},
        {72, Field("/volume2", 256)},
        {328, Field("reuse_4", 128)},
        {456, Field("photos of the team", 512)},
        {968, BE(1)},
        {972, BE(2)},
        {976, Field("cache-uuid-7", 256)},
        {1232, BE(1)},
        {1236, Field("/dev/vg1", 128)},
        {1364, Field("vg-uuid-abc", 256)},
        {1620, BE(2)},
        {1624, BE(2)},
        {1628, Field("11111111:22222222:33333333:44444444", 64)},
        {1692, Field("aaaaaaaa:bbbbbbbb:cccccccc:dddddddd", 64)},
        {1756, std::string(64, '\0')},  // nothing written after the last UUID
    };
    for (const auto &f : fields) EXPECT_EQ(raw.substr(f.offset, f.bytes.size()), f.bytes) << "offset " << f.offset;
    // Outside the block the disk is untouched.
    EXPECT_EQ(ReadFile("/dev/sdb")->substr(0, VEMO_BLOCK_OFFSET), std::string(VEMO_BLOCK_OFFSET, '\0'));

    BlockPtr back;
    // The read answers 1 for a block found, 0 for a disk without one and -1 for an error, so a
    // plain non-zero check would take an error for success.
    ASSERT_EQ(space_disk_block_get("/dev/sdb", back.p), 1);
    EXPECT_STREQ(back->szMagic, VEMO_BLOCK_MAGIC);
    EXPECT_EQ(back->version, 5);
    EXPECT_EQ(back->spaceType, 1);
    EXPECT_STREQ(back->szSpacePath, "/volume2");
    EXPECT_STREQ(back->szReuseSpaceId, "reuse_4");
    EXPECT_STREQ(back->szDescription, "photos of the team");
    EXPECT_EQ(back->crossFlag, 1);
    EXPECT_EQ(back->ssdCacheMode, 2);
    EXPECT_STREQ(back->szSsdCacheUUID, "cache-uuid-7");
    EXPECT_EQ(back->lvmFlag, 1);
    EXPECT_STREQ(back->szVGPath, "/dev/vg1");
    EXPECT_STREQ(back->szVGUUID, "vg-uuid-abc");
    EXPECT_EQ(back->pvCount, 2);
    // ASSERT, not EXPECT: the two lookups below need both entries to be there.
    ASSERT_EQ(back->pRaidUUIDs->nItem, 2);
    EXPECT_STREQ(VLIBCSzListGet(back->pRaidUUIDs, 0), "11111111:22222222:33333333:44444444");
    EXPECT_STREQ(VLIBCSzListGet(back->pRaidUUIDs, 1), "aaaaaaaa:bbbbbbbb:cccccccc:dddddddd");
}

TEST_F(SpaceBlock, Versions3And4AreWrittenInTheirOwnLayouts)
{
    // Both rounds use sdc, and the order matters little to the checks: the version 4 block, 1496
    // bytes with two UUIDs, covers the whole version 3 block of 856 bytes.
    for (int version : {3, 4}) {
        BlockPtr b;
        Fill(b.p);
        b->version = version;
        SzList *disks = Disks({"/dev/sdc"});
        ASSERT_EQ(space_disk_block_set(disks, b.p), 0);
        VLIBCSzListFree(disks);
        const std::string raw = BlockBytes("/dev/sdc");
        // The path ends at 328 in both versions. Version 3 puts the cross flag there and the LVM
        // flag at 332; version 4 first stores the reuse id and description, 128 + 512 = 640 bytes,
        // which moves them to 968 and 972. Neither has the cache fields that version 5 puts
        // between the two flags.
        const size_t lvm = version == 3 ? 332 : 972;
        EXPECT_EQ(raw.substr(version == 3 ? 328 : 968, 4), BE(1)) << "cross flag, version " << version;
        EXPECT_EQ(raw.substr(lvm + 4, 8), "/dev/vg1") << version;
        EXPECT_EQ(raw.substr(lvm + 388, 4), BE(2)) << "RAID count, version " << version;

        BlockPtr back;
        ASSERT_EQ(space_disk_block_get("/dev/sdc", back.p), 1) << version;
        EXPECT_EQ(back->version, version);
        EXPECT_STREQ(back->szVGUUID, "vg-uuid-abc");
        EXPECT_EQ(back->crossFlag, 1);
        EXPECT_EQ(back->ssdCacheMode, 3) << "not stored before version 5";
        // Version 3 has no place for the reuse id, so the value set by Fill() is lost on the way
        // and comes back empty.
        EXPECT_STREQ(back->szReuseSpaceId, version == 4 ? "reuse_4" : "");
        EXPECT_EQ(back->pRaidUUIDs->nItem, 2);
    }
}

// Builds the blocks byte by byte instead of with the library's writer, so an error made alike in
// writer and reader can't hide. It also covers what the writer tests don't produce: versions 1 and
// 2, and damaged blocks.
TEST_F(SpaceBlock, HandMadeBlocksOfEveryVersion)
{
    const std::string magic = Field("VEMOTRIX_SUPER_BLOCK", 64);
    // Version 1/2 layout from the type on: type, path, LVM, VG path, VG
    // UUID, PV count.
    auto v1Body = [](const std::string &type, const std::string &pv) {
        // Type and PV count come in already encoded, so one body serves both byte orders. The LVM
        // flag stays big-endian even in the little-endian case, and the reader must still report 1
        // for it.
        return type + Field("/volume1", 256) + BE(1) + Field("/dev/vg3", 128) + Field("vg-u", 256) + pv;
    };
    const std::string uuid = Field("u-1", 64);
    // `rc` is the expected result of the read; the fields after it count only when it is 1, so the
    // -1 and 0 entries of the refused blocks are fillers. Version 0 and a foreign magic mean "no
    // block" (0), while an unknown version, a bad RAID count or a cut block is an error (-1). The
    // 2000 zero bytes behind versions 6 and -1 keep the end of the image from being the reason for
    // the refusal.
    struct Case {
        const char *name;
        std::string bytes;
        int rc;
        int version, type, pvCount, raids;
        const char *vg;
    } cases[] = {
        {"v1 little-endian", magic + LE(1) + v1Body(LE(4), LE(3)), 1, 1, 4, 3, 0, "/dev/vg3"},
        {"v1 big-endian", magic + BE(1) + v1Body(BE(4), BE(3)), 1, 1, 4, 3, 0, "/dev/vg3"},
        {"v2 no RAIDs", magic + BE(2) + v1Body(BE(4), BE(3)) + BE(0), 1, 2, 4, 3, 0, "/dev/vg3"},
        {"v2 one RAID", magic + BE(2) + v1Body(BE(1), BE(1)) + BE(1) + uuid, 1, 2, 1, 1, 1, "/dev/vg3"},
        {"v3",
         magic + BE(3) + BE(2) + Field("/iscsi/x", 256) + BE(1) + BE(1) + Field("/dev/vg5", 128) + Field("u", 256) +
             BE(1) + BE(1) + uuid,
         1, 3, 2, 1, 1, "/dev/vg5"},
        {"v4",
         magic + BE(4) + BE(4) + Field("", 256) + Field("reuse_1", 128) + Field("d", 512) + BE(0) + BE(1) +
             Field("/dev/vg6", 128) + Field("u", 256) + BE(2) + BE(1) + uuid,
         1, 4, 4, 2, 1, "/dev/vg6"},
        {"no magic", std::string(4096, '\0'), 0, -1, 0, 0, 0, ""},
        {"other magic", Field("VEMOTRIX_SUPER_BLOCKX", 64) + BE(5), 0, -1, 0, 0, 0, ""},
        {"version 0", magic + BE(0), 0, -1, 0, 0, 0, ""},
        {"version 6", magic + BE(6) + std::string(2000, '\0'), -1, -1, 0, 0, 0, ""},
        {"negative version", magic + BE(0xFFFFFFFF) + std::string(2000, '\0'), -1, -1, 0, 0, 0, ""},
        {"RAID count 1000", magic + BE(2) + v1Body(BE(4), BE(3)) + BE(1000), -1, -1, 0, 0, 0, ""},
        {"RAID count -1", magic + BE(2) + v1Body(BE(4), BE(3)) + BE(0xFFFFFFFF), -1, -1, 0, 0, 0, ""},
        {"cut short", magic + BE(5) + BE(1) + Field("/volume1", 100), -1, -1, 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        // The image ends right after the bytes, so a short block meets the end.
        vemo::test::WriteFile("/dev/sdd", std::string(VEMO_BLOCK_OFFSET, '\0') + c.bytes);
        // A new block for each case, so no value left by an earlier one can satisfy a check.
        BlockPtr b;
        EXPECT_EQ(space_disk_block_get("/dev/sdd", b.p), c.rc) << c.name;
        // After 0 or -1 there are no fields to compare.
        if (c.rc != 1) continue;
        EXPECT_EQ(b->version, c.version) << c.name;
        EXPECT_EQ(b->spaceType, c.type) << c.name;
        EXPECT_EQ(b->pvCount, c.pvCount) << c.name;
        EXPECT_EQ(b->lvmFlag, 1) << c.name;
        EXPECT_STREQ(b->szVGPath, c.vg) << c.name;
        EXPECT_EQ(b->pRaidUUIDs->nItem, c.raids) << c.name;
        // Version 1 has no RAID list on disk and one version 2 case stores a count of 0; both must
        // give an empty list, with no first entry to look up.
        if (c.raids) {
            EXPECT_STREQ(VLIBCSzListGet(b->pRaidUUIDs, 0), "u-1") << c.name;
        }
    }
}

TEST_F(SpaceBlock, ReadResetsTheCallersBlockFirst)
{
    BlockPtr b;
    Fill(b.p);
    // The block is full before this call, so the empty values checked next can only come from the
    // reset, which happens even when no block is found.
    EXPECT_EQ(space_disk_block_get("/dev/sdb", b.p), 0);  // zeros: no block
    EXPECT_STREQ(b->szSpacePath, "");
    EXPECT_EQ(b->pRaidUUIDs->nItem, 0);
    // The reset value of the cache mode is 3, not 0; blocks older than version 5 read back with it
    // too.
    EXPECT_EQ(b->ssdCacheMode, 3);

    // A caller's zeroed record without a list gets one.
    VEMO_BLOCK plain{};
    BlockPtr src;
    Fill(src.p);
    SzList *disks = Disks({"/dev/sdb"});
    ASSERT_EQ(space_disk_block_set(disks, src.p), 0);
    VLIBCSzListFree(disks);
    ASSERT_EQ(space_disk_block_get("/dev/sdb", &plain), 1);
    ASSERT_NE(plain.pRaidUUIDs, nullptr);
    EXPECT_EQ(plain.pRaidUUIDs->nItem, 2);
    // `plain` lives on the stack, so only the list that the read allocated is freed, not the
    // record itself.
    VLIBCSzListFree(plain.pRaidUUIDs);
}

TEST_F(SpaceBlock, MembersOfArraysAbove100AreLeftAlone)
{
    // Non-zero filler, so that even writing zeros over the area would show.
    const std::string pattern(4096, '\x5a');
    WriteAt("/dev/sdc", VEMO_BLOCK_OFFSET, pattern);
    // This is where sysfs lists the members of an md array: the entry dev-sdc under md101 makes
    // sdc a member of an array numbered above 100.
    vemo::test::WriteFile("/sys/block/md101/md/dev-sdc/state", "in_sync\n");
    vemo::test::WriteFile("/sys/block/md2/md/dev-sdd/state", "in_sync\n");  // not above 100
    BlockPtr b;
    Fill(b.p);
    // The empty name and the skipped sdc must not fail the call or stop it: sdd comes after both
    // and still gets its block.
    SzList *disks = Disks({"/dev/sdb", "", "/dev/sdc", "/dev/sdd"});
    ASSERT_EQ(space_disk_block_set(disks, b.p), 0);
    VLIBCSzListFree(disks);
    EXPECT_EQ(BlockBytes("/dev/sdc"), pattern);
    for (const char *d : {"/dev/sdb", "/dev/sdd"}) {
        BlockPtr back;
        EXPECT_EQ(space_disk_block_get(d, back.p), 1) << d;
    }
}

TEST_F(SpaceBlock, BadDisksAndArgumentsAreRefused)
{
    BlockPtr b;
    Fill(b.p);
    MakeImage("/dev/vemoboot", kDiskBytes);
    MakeImage("/dev/sdz", kDiskBytes);  // on no configured port
    // The third path begins like a configured disk but climbs out of /dev, so a check of its
    // beginning alone would accept it. Each name is refused for reading and for writing.
    for (const char *d : {"/dev/vemoboot", "/dev/sdz", "/dev/sdb/../../../../tmp/some/very/long/path/x"}) {
        EXPECT_EQ(space_disk_block_get(d, b.p), -1) << d;
        SzList *disks = Disks({d});
        EXPECT_EQ(space_disk_block_set(disks, b.p), -1) << d;
        VLIBCSzListFree(disks);
    }
    // A refusal must come before the write: the return value alone would not show that the area
    // stayed zero.
    EXPECT_EQ(BlockBytes("/dev/vemoboot"), std::string(4096, '\0'));
    EXPECT_EQ(space_disk_block_get(nullptr, b.p), -1);
    EXPECT_EQ(space_disk_block_get("/dev/sdb", nullptr), -1);

    // A missing disk fails the write there: earlier disks stay written,
    // later ones untouched.
    SzList *disks = Disks({"/dev/sdb", "/dev/sde", "/dev/sdc"});
    EXPECT_EQ(space_disk_block_set(disks, b.p), -1);
    VLIBCSzListFree(disks);
    BlockPtr back;
    EXPECT_EQ(space_disk_block_get("/dev/sdb", back.p), 1);
    EXPECT_EQ(space_disk_block_get("/dev/sdc", back.p), 0);

    // The write refuses a record whose list pointer is null, whereas the read gives such a record
    // a list of its own.
    VEMO_BLOCK noList{};
    disks = Disks({"/dev/sdd"});
    EXPECT_EQ(space_disk_block_set(disks, &noList), -1);
    VLIBCSzListFree(disks);
}

TEST_F(SpaceBlock, BasicDiskSpaceReadsTheBlockOfItsDisk)
{
    BlockPtr b;
    Fill(b.p);
    SzList *disks = Disks({"/dev/sdb"});
    ASSERT_EQ(space_disk_block_set(disks, b.p), 0);
    VLIBCSzListFree(disks);

    // No RAID list is set: for this device type the disk comes from szPath, so /dev/sdb3 leads to
    // the block on /dev/sdb.
    SPACE_INFO space{};
    strcpy(space.szPath, "/dev/sdb3");
    space.deviceType = 3;
    BlockPtr got;
    EXPECT_EQ(space_block_get(&space, got.p), 1);
    EXPECT_STREQ(got->szSpacePath, "/volume2");
    strcpy(space.szPath, "/dev/sdc3");
    // The same `got` serves again, since the read clears it first; sdc was never written, hence 0.
    EXPECT_EQ(space_block_get(&space, got.p), 0);
    EXPECT_EQ(space_block_get(nullptr, got.p), -1);
}

TEST_F(SpaceBlock, SpaceBlockGoesToEveryMemberDiskOnce)
{
    // sdb belongs to both arrays, through sdb3 in md2 and sdb4 in md3, so the partitions of the
    // two lists come down to the disks sdb and sdd. sdc is in neither array and must stay without
    // a block.
    SPACE_INFO *space = space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md2", "/volume1");
    space->pRaidList =
        space_fixtures::RaidList({space_fixtures::Raid("/dev/md2", RAID_LEVEL_1, {"/dev/sdb3", "/dev/sdd3"}),
                                  space_fixtures::Raid("/dev/md3", RAID_LEVEL_1, {"/dev/sdb4"})});
    BlockPtr b;
    Fill(b.p);
    ASSERT_EQ(space_block_set(space, b.p), 0);
    for (const char *d : {"/dev/sdb", "/dev/sdd"}) {
        BlockPtr back;
        EXPECT_EQ(space_disk_block_get(d, back.p), 1) << d;
    }
    BlockPtr untouched;
    EXPECT_EQ(space_disk_block_get("/dev/sdc", untouched.p), 0);
    space_info_free(space);
}
