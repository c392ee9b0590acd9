// The pool meta area: a fixture file at /dev/vg1/vemo_vg_reserved_area
// stands for the pool's reserved LV.
#include <endian.h>
#include <fcntl.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "testkit.h"
#include "vemo_pool_meta.h"
#include "vlibc_error.h"

using vemo::test::ExpectGolden;
using vemo::test::ReadFile;
using vemo::test::WriteFile;

namespace {

const char kArea[] = "/dev/vg1/vemo_vg_reserved_area";

// Header numbers are stored big-endian, so BE(1) is the bytes 00 00 00 01 whatever the host's byte
// order.
std::string BE(uint32_t v)
{
    const uint32_t w = htobe32(v);
    return std::string(reinterpret_cast<const char *>(&w), 4);
}

// NUL-pads the text to the fixed width of a field. Text longer than the width would be cut and
// lose its terminator.
std::string Field(const std::string &text, size_t width = 1024)
{
    std::string f = text;
    f.resize(width, '\0');
    return f;
}

// An area with the given header count and slots {key, value}; `tail` bytes
// of garbage follow the last slot.
std::string Area(uint32_t count, const std::vector<std::pair<std::string, std::string>> &slots, uint32_t version = 1,
                 const std::string &tail = "")
{
    // The header is 64 bytes of magic, 4 of version and 4 of count, 72 in all; a slot is 1024
    // bytes of key and 1024 of value. The count is not derived from the slots, so a test can add
    // free slots or state a wrong count.
    std::string a = Field("VEMOTRIX_POOL_META_SUPER_BLOCK", 64) + BE(version) + BE(count);
    for (const auto &[k, v] : slots) a += Field(k) + Field(v);
    return a + tail;
}

std::string AreaNow() { return ReadFile(kArea).value_or(""); }

// Slot n starts at 72 + 2048 * n, so slot 1 has its key at 2120 and its value at 3144. Going
// through c_str() stops at the first NUL and drops the padding. An area shorter than the offset
// makes substr throw.
std::string SlotKey(const std::string &area, int n) { return area.substr(72 + 2048 * n, 1024).c_str(); }
std::string SlotValue(const std::string &area, int n) { return area.substr(72 + 2048 * n + 1024, 1024).c_str(); }
uint32_t Count(const std::string &area)
{
    // The count sits at byte 68, after the magic and the version.
    uint32_t w;
    memcpy(&w, area.data() + 68, 4);
    return be32toh(w);
}

// Opens the area read-write and inserts one record.
int Insert(const char *key, const char *value)
{
    POOL_META_HANDLE h{};
    POOL_META_OPERATORS ops{};
    // A failed open gives -2, which keeps it apart from the -1 of a refused insert.
    if (space_pool_meta_open("/dev/vg1", O_RDWR, &h, &ops) != 0) return -2;
    int rc = ops.insert(&h, key, value);
    space_pool_meta_close(&h);
    return rc;
}

std::string Get(const POOL_META_QUERY &q, int *rc = nullptr)
{
    char buf[64];
    // A hit and a miss both return 0, so the preset text is what shows that no record was found.
    strcpy(buf, "untouched");
    int r = space_pool_meta_get("/dev/vg1", &q, buf, sizeof buf);
    if (rc) *rc = r;
    return buf;
}

}  // namespace

TEST(PoolMeta, InsertIntoAnEmptyAreaWritesSlotAndHeader)
{
    // The x bytes begin where slot 0 will go, so the insert has to overwrite them and leave the
    // rest.
    WriteFile(kArea, Area(0, {}, 1, std::string(4096, 'x')));
    ASSERT_EQ(Insert("volume_1", "my volume"), 0);
    const std::string a = AreaNow();
    ExpectGolden("pool_meta_area", a);
    EXPECT_EQ(a.substr(0, 64), Field("VEMOTRIX_POOL_META_SUPER_BLOCK", 64));
    EXPECT_EQ(a.substr(64, 8), BE(1) + BE(1));
    EXPECT_EQ(a.substr(72, 1024), Field("volume_1"));
    EXPECT_EQ(a.substr(1096, 1024), Field("my volume"));
    // Slot 0 ends at 72 + 2048 = 2120; the x bytes from there on show that one slot was written
    // and no more.
    EXPECT_EQ(a.substr(2120, 100), std::string(100, 'x'));

    EXPECT_EQ(Get({"volume_1", nullptr}), "my volume");
    EXPECT_EQ(Get({nullptr, "my volume"}), "volume_1");
}

TEST(PoolMeta, EmptyAreaReadsNoSlot)
{
    // Garbage where slot 0 would be: a count of 0 must not read it.
    WriteFile(kArea, Area(0, {}, 1, Field("k") + Field("v")));
    SzHash *hash = VLIBCSzHashAlloc(512);
    ASSERT_EQ(space_pool_meta_enum("/dev/vg1", &hash), 0);
    EXPECT_EQ(VLIBCSzHashEnumKey(hash, nullptr), 0);
    VLIBCSzHashFree(hash);
    int rc = -5;
    EXPECT_EQ(Get({"k", nullptr}, &rc), "untouched");
    EXPECT_EQ(rc, 0);
}

TEST(PoolMeta, InsertTakesTheFirstFreeSlot)
{
    // The count covers live records, not slots: 2 here with three slots present. A reader that
    // stopped after two slots would miss "b".
    WriteFile(kArea, Area(2, {{"a", "1"}, {"@deleted", "old"}, {"b", "2"}}));
    ASSERT_EQ(Insert("c", "3"), 0);
    const std::string a = AreaNow();
    EXPECT_EQ(Count(a), 3u);
    EXPECT_EQ(SlotKey(a, 1), "c");
    EXPECT_EQ(SlotValue(a, 1), "3");
    EXPECT_EQ(SlotKey(a, 2), "b");
    EXPECT_EQ(a.size(), 72u + 3 * 2048) << "nothing written after the last slot";

    SzHash *hash = VLIBCSzHashAlloc(512);
    ASSERT_EQ(space_pool_meta_enum("/dev/vg1", &hash), 0);
    EXPECT_EQ(VLIBCSzHashEnumKey(hash, nullptr), 3);
    EXPECT_STREQ(VLIBCSzHashGetValue(hash, "b"), "2");
    EXPECT_STREQ(VLIBCSzHashGetValue(hash, "c"), "3");
    VLIBCSzHashFree(hash);
}

TEST(PoolMeta, DuplicateKeysAreRefusedWhereverTheyStand)
{
    const struct {
        const char *name;
        std::string area;
        const char *key;
    } cases[] = {
        {"before any free slot", Area(2, {{"a", "1"}, {"b", "2"}}), "b"},
        {"after a free slot", Area(2, {{"a", "1"}, {"@deleted", "x"}, {"b", "2"}}), "b"},
    };
    // In the second case the free slot 1 comes before "b" in slot 2, so the insert must search
    // past a free slot before it writes. The error code is cleared each round so that an earlier
    // one cannot pass the check, and the whole area is compared to show that nothing was written.
    for (const auto &c : cases) {
        WriteFile(kArea, c.area);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(Insert(c.key, "new"), -1) << c.name;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_POOL_META_EXISTS) << c.name;
        EXPECT_EQ(AreaNow(), c.area) << c.name;
    }
}

TEST(PoolMeta, DeleteFreesTheSlotAndAnInsertReusesIt)
{
    WriteFile(kArea, Area(1, {{"iscsi_0", "/lun/a"}}));
    // Deleting rewrites the whole key field with the padded marker and lowers the count from 1 to
    // 0.
    ASSERT_EQ(space_pool_meta_delete("/dev/vg1", "iscsi_0"), 0);
    std::string a = AreaNow();
    EXPECT_EQ(Count(a), 0u);
    EXPECT_EQ(a.substr(72, 1024), Field("@deleted"));
    EXPECT_EQ(SlotValue(a, 0), "/lun/a") << "the value bytes stay";
    EXPECT_EQ(space_pool_meta_delete("/dev/vg1", "iscsi_0"), 0) << "absent: still 0";

    ASSERT_EQ(Insert("iscsi_1", "/lun/b"), 0);
    a = AreaNow();
    EXPECT_EQ(Count(a), 1u);
    EXPECT_EQ(SlotKey(a, 0), "iscsi_1");
    EXPECT_EQ(a.size(), 72u + 2048);
}

TEST(PoolMeta, UpdateAndLookupsSkipFreeSlots)
{
    WriteFile(kArea, Area(2, {{"@deleted", "v"}, {"a", "v"}, {"b", "w"}}));
    POOL_META_HANDLE h{};
    POOL_META_OPERATORS ops{};
    ASSERT_EQ(space_pool_meta_open("/dev/vg1", O_RDWR, &h, &ops), 0);
    // Update returns 1 when the key was found and 0 when it was not.
    EXPECT_EQ(ops.update(&h, "b", "changed"), 1);
    space_pool_meta_close(&h);
    ASSERT_EQ(space_pool_meta_open("/dev/vg1", O_RDWR, &h, &ops), 0);
    EXPECT_EQ(ops.update(&h, "zz", "x"), 0);
    space_pool_meta_close(&h);
    EXPECT_EQ(SlotValue(AreaNow(), 2), "changed");
    EXPECT_EQ(SlotKey(AreaNow(), 2), "b");

    // Slots 0 and 1 both hold "v"; the lookup by value must pass over the free slot 0 and answer
    // with the key of slot 1.
    EXPECT_EQ(Get({nullptr, "v"}), "a") << "the free slot's value is no record";
    EXPECT_EQ(Get({"@deleted", nullptr}), "untouched");
    // A value cut to the buffer.
    char small[4];
    // Four bytes hold three characters and the NUL, so "changed" comes back as "cha" and the call
    // still returns 0.
    POOL_META_QUERY q{"b", nullptr};
    EXPECT_EQ(space_pool_meta_get("/dev/vg1", &q, small, sizeof small), 0);
    EXPECT_STREQ(small, "cha");
}

TEST(PoolMeta, BadAreasAndArgumentsAreRefused)
{
    vemo::test::SyslogCapture log;
    const struct {
        const char *name;
        std::string area;
    } cases[] = {
        {"version 2", Area(0, {}, 2)},
        {"other magic", Field("VEMOTRIX_SUPER_BLOCK", 64) + BE(1) + BE(0)},
        {"short header", Field("VEMOTRIX_POOL_META_SUPER_BLOCK", 64) + BE(1)},
        {"count beyond the slots", Area(2, {{"a", "1"}})},
    };
    for (const auto &c : cases) {
        WriteFile(kArea, c.area);
        SzHash *hash = VLIBCSzHashAlloc(512);
        EXPECT_EQ(space_pool_meta_enum("/dev/vg1", &hash), -1) << c.name;
        VLIBCSzHashFree(hash);
        int rc = 0;
        // With a count of 2 and one slot, asking for "b" makes the lookup pass "a" in slot 0 and
        // run into the missing slot. The buffer must stay as it was on failure.
        EXPECT_EQ(Get({"b", nullptr}, &rc), "untouched") << c.name;
        EXPECT_EQ(rc, -1) << c.name;
    }
    EXPECT_TRUE(log.Contains("failed to init pool meta operators, version: 2"));

    WriteFile(kArea, Area(0, {}));
    POOL_META_HANDLE h{};
    POOL_META_OPERATORS ops{};
    // The area exists under vg1, so opening vg2 fails and leaves the descriptor at -1.
    EXPECT_EQ(space_pool_meta_open("/dev/vg2", O_RDONLY, &h, &ops), -1);
    EXPECT_EQ(h.fd, -1);
    // The group path is 245 characters long, 267 with the area's name added.
    const std::string longVg = "/dev/" + std::string(240, 'v');
    EXPECT_EQ(space_pool_meta_open(longVg.c_str(), O_RDONLY, &h, &ops), -1);
    VLIBCErrorStateSetCode(0);
    // Enumeration fills a hash that the caller has allocated; a null one is a bad parameter.
    SzHash *none = nullptr;
    EXPECT_EQ(space_pool_meta_enum("/dev/vg1", &none), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    char buf[8];
    POOL_META_QUERY q{"a", nullptr};
    // A buffer of size 0 cannot hold even the terminator, and a query needs a key or a value.
    EXPECT_EQ(space_pool_meta_get("/dev/vg1", &q, buf, 0), -1);
    POOL_META_QUERY empty{nullptr, nullptr};
    EXPECT_EQ(space_pool_meta_get("/dev/vg1", &empty, buf, sizeof buf), -1);
}
