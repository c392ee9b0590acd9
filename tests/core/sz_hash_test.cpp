#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vlibc_error.h"
#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

using namespace vemo::test;

namespace {

const char *Pool(const SzHash *h) { return reinterpret_cast<const char *>(&h->slots[h->nSlots]); }

std::vector<std::string> Keys(const SzHash *h)
{
    SzList *l = VLIBCSzListAlloc(0);
    EXPECT_EQ(VLIBCSzHashEnumKey(h, &l), h->nItems);
    std::vector<std::string> v;
    for (int i = 0; i < l->nItem; i++) v.push_back(VLIBCSzListGet(l, i));
    VLIBCSzListFree(l);
    return v;
}

}  // namespace

TEST(SzHash, NewMapShape)
{
    SzHash *h = VLIBCSzHashAlloc(100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->nSlots, 31);
    EXPECT_EQ(h->cbPool, 512);
    EXPECT_EQ(h->cbFree, 512);
    EXPECT_EQ(h->nItems, 0);
    EXPECT_EQ(h->pFree, Pool(h));
    for (int i = 0; i < h->nSlots; i++) {
        EXPECT_EQ(h->slots[i].key, nullptr);
        EXPECT_EQ(h->slots[i].value, nullptr);
    }
    VLIBCSzHashFree(h);

    h = VLIBCSzHashAllocator(7, 64);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->nSlots, 7);
    EXPECT_EQ(h->cbPool, 64);
    VLIBCSzHashFree(h);

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCSzHashAllocator(0, 64), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCSzHashAllocator(5, -1), nullptr);
    VLIBCSzHashFree(nullptr);
}

TEST(SzHash, HashFunctionPicksTheSlot)
{
    // Sum of the key's 32-bit little-endian words (tail zero-padded), as an
    // unsigned number modulo the slot count.
    struct Case {
        const char *key;
        int slot31;
    } cases[] = {
        {"a", 97 % 31},
        {"abcd", 0x64636261 % 31},
        {"abcde", (0x64636261 + 0x65) % 31},
        {"netbios name", 12},
        {"workgroup", 30},
        {"", 0},
        {"\xff\xff\xff\xff", static_cast<int>(0xFFFFFFFFu % 31)},
        {"\xff\xff\xff\xff\xff\xff\xff\xff", static_cast<int>(0xFFFFFFFEu % 31)},  // wraps around
    };
    for (const auto &c : cases) {
        SzHash *h = VLIBCSzHashAlloc(0);
        EXPECT_EQ(VLIBCSzHashSetValue(&h, c.key, "v"), c.slot31) << c.key;
        EXPECT_EQ(h->slots[c.slot31].key, std::string(c.key));
        VLIBCSzHashFree(h);
    }
}

TEST(SzHash, CollisionsRemovalAndSlotOrder)
{
    SzHash *h = VLIBCSzHashAlloc(0);
    // "a" and "#" both start at slot 4; "abcd" and "zz" both at slot 13.
    EXPECT_EQ(VLIBCSzHashSetValue(&h, "zz", "1"), 13);
    EXPECT_EQ(VLIBCSzHashSetValue(&h, "a", "2"), 4);
    EXPECT_EQ(VLIBCSzHashSetValue(&h, "#", "3"), 5);
    EXPECT_EQ(VLIBCSzHashSetValue(&h, "abcd", "4"), 14);
    EXPECT_EQ(h->nItems, 4);
    EXPECT_EQ(Keys(h), (std::vector<std::string>{"a", "#", "zz", "abcd"}));

    // Removing the first of two colliding keys leaves a tombstone: the
    // later key is still found, and setting it again keeps its slot.
    EXPECT_STREQ(VLIBCSzHashRemoveKey(h, "a"), "2");
    EXPECT_EQ(h->nItems, 3);
    EXPECT_EQ(h->slots[4].key, nullptr);
    EXPECT_NE(h->slots[4].value, nullptr);
    EXPECT_STREQ(VLIBCSzHashGetValue(h, "#"), "3");
    EXPECT_EQ(VLIBCSzHashGetValue(h, "a"), nullptr);
    EXPECT_EQ(VLIBCSzHashRemoveKey(h, "a"), nullptr);
    EXPECT_EQ(VLIBCSzHashSetValue(&h, "#", "9"), 5);
    // A new key of the same start takes the tombstone.
    EXPECT_EQ(VLIBCSzHashSetValue(&h, "a", "again"), 4);
    EXPECT_STREQ(VLIBCSzHashGetValue(h, "a"), "again");
    EXPECT_EQ(h->nItems, 4);

    // Keys compare exactly.
    EXPECT_EQ(VLIBCSzHashGetValue(h, "A"), nullptr);
    EXPECT_EQ(VLIBCSzHashGetValue(nullptr, "a"), nullptr);
    EXPECT_EQ(VLIBCSzHashGetValue(h, nullptr), nullptr);
    VLIBCSzHashFree(h);
}

TEST(SzHash, ReplacingValues)
{
    SzHash *h = VLIBCSzHashAlloc(0);
    int slot = VLIBCSzHashSetValue(&h, "key", "long value");
    char *place = VLIBCSzHashGetValue(h, "key");
    int freeBefore = h->cbFree;
    EXPECT_EQ(VLIBCSzHashSetValue(&h, "key", "short"), slot);
    EXPECT_EQ(VLIBCSzHashGetValue(h, "key"), place);
    EXPECT_STREQ(place, "short");
    EXPECT_EQ(h->cbFree, freeBefore);

    EXPECT_EQ(VLIBCSzHashSetValue(&h, "key", "a value longer than before"), slot);
    EXPECT_NE(VLIBCSzHashGetValue(h, "key"), place);
    EXPECT_STREQ(VLIBCSzHashGetValue(h, "key"), "a value longer than before");
    EXPECT_EQ(h->cbFree, freeBefore - 27);
    EXPECT_EQ(h->nItems, 1);

    // NULL arguments fail without a code.
    VLIBCErrorStateSetCode(0);
    SzHash *none = nullptr;
    EXPECT_EQ(VLIBCSzHashSetValue(nullptr, "k", "v"), -1);
    EXPECT_EQ(VLIBCSzHashSetValue(&none, "k", "v"), -1);
    EXPECT_EQ(VLIBCSzHashSetValue(&h, nullptr, "v"), -1);
    EXPECT_EQ(VLIBCSzHashSetValue(&h, "k", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0);
    VLIBCSzHashFree(h);
}

TEST(SzHash, GrowthOfTableAndPool)
{
    SzHash *h = VLIBCSzHashAlloc(0);
    char key[16], value[16];
    for (int i = 0; i < 24; i++) {
        snprintf(key, sizeof key, "k%d", i);
        snprintf(value, sizeof value, "v%d", i);
        ASSERT_GE(VLIBCSzHashSetValue(&h, key, value), 0);
    }
    // 24 keys: 8 of 31 slots were free before the last one, so no growth.
    EXPECT_EQ(h->nSlots, 31);
    EXPECT_EQ(h->cbPool, 512);
    SzHash *before = h;
    // The 25th key finds 7 of 31 free, below a quarter: 4 * 31 - 5 slots.
    ASSERT_GE(VLIBCSzHashSetValue(&h, "k24", "v24"), 0);
    EXPECT_NE(h, before);
    EXPECT_EQ(h->nSlots, 119);
    EXPECT_EQ(h->cbPool, 512);
    EXPECT_EQ(h->nItems, 25);
    for (int i = 0; i < 25; i++) {
        snprintf(key, sizeof key, "k%d", i);
        snprintf(value, sizeof value, "v%d", i);
        ASSERT_STREQ(VLIBCSzHashGetValue(h, key), value);
    }
    // After growth the slot order follows the new table.
    std::vector<std::string> keys = Keys(h);
    ASSERT_EQ(keys.size(), 25u);
    int last = -1;
    for (const auto &k : keys) {
        int slot = -1;
        for (int i = 0; i < h->nSlots; i++)
            if (h->slots[i].key && k == h->slots[i].key) slot = i;
        EXPECT_GT(slot, last);
        last = slot;
    }
    VLIBCSzHashFree(h);

    // A text that does not fit: need + free slots x average + old pool,
    // the average being the need itself in an empty map.
    h = VLIBCSzHashAlloc(0);
    std::string big(600, 'b');
    ASSERT_GE(VLIBCSzHashSetValue(&h, "k", big.c_str()), 0);
    const int need = 2 + 601;
    EXPECT_EQ(h->cbPool, need + 31 * need + 512);
    EXPECT_EQ(h->nSlots, 31);
    EXPECT_EQ(VLIBCSzHashGetValue(h, "k"), big);
    // With keys in place the average is the pool size over the key count.
    const int pool1 = need + 31 * need + 512;
    const int cbValue = h->cbFree;  // with key and NULs it cannot fit
    ASSERT_GE(VLIBCSzHashSetValue(&h, "k2", std::string(cbValue, 'c').c_str()), 0);
    EXPECT_EQ(h->nItems, 2);
    EXPECT_EQ(h->cbPool, (3 + cbValue + 1) + 30 * (pool1 / 1) + pool1);
    EXPECT_EQ(VLIBCSzHashGetValue(h, "k"), big);
    VLIBCSzHashFree(h);
}

TEST(SzHash, SettingFromItsOwnTextsAcrossGrowth)
{
    SzHash *h = VLIBCSzHashAlloc(0);
    VLIBCSzHashSetValue(&h, "source", "the value to copy");
    for (int i = 0; i < 200; i++) {
        std::string key = "copy" + std::to_string(i);
        ASSERT_GE(VLIBCSzHashSetValue(&h, key.c_str(), VLIBCSzHashGetValue(h, "source")), 0);
    }
    for (int i = 0; i < 200; i++)
        ASSERT_STREQ(VLIBCSzHashGetValue(h, ("copy" + std::to_string(i)).c_str()), "the value to copy");
    EXPECT_GT(h->nSlots, 119);
    VLIBCSzHashFree(h);
}

TEST(SzHash, ClearAndEnum)
{
    SzHash *h = VLIBCSzHashAlloc(0);
    SzList *none = nullptr;
    EXPECT_EQ(VLIBCSzHashEnumKey(h, &none), 0);  // the list is not touched
    EXPECT_EQ(VLIBCSzHashEnumKey(h, nullptr), 0);
    VLIBCSzHashSetValue(&h, "a", "1");
    VLIBCSzHashSetValue(&h, "b", "2");
    EXPECT_EQ(VLIBCSzHashEnumKey(h, nullptr), 2);
    EXPECT_EQ(VLIBCSzHashEnumKey(h, &none), -1);
    EXPECT_EQ(VLIBCSzHashEnumKey(nullptr, nullptr), -1);

    EXPECT_EQ(VLIBCSzHashClear(h), h);
    EXPECT_EQ(h->nItems, 0);
    EXPECT_EQ(h->cbFree, h->cbPool);
    EXPECT_EQ(h->pFree, Pool(h));
    EXPECT_EQ(VLIBCSzHashGetValue(h, "a"), nullptr);
    EXPECT_EQ(VLIBCSzHashEnumKey(h, nullptr), 0);
    EXPECT_EQ(VLIBCSzHashSetValue(&h, "b", "new"), 98 % 31);
    EXPECT_STREQ(VLIBCSzHashGetValue(h, "b"), "new");
    EXPECT_EQ(VLIBCSzHashClear(nullptr), nullptr);
    VLIBCSzHashFree(h);
}

TEST(SzHash, WriteToStream)
{
    SzHash *h = VLIBCSzHashAlloc(0);
    VLIBCSzHashSetValue(&h, "workgroup", "HOME");  // slot 30
    VLIBCSzHashSetValue(&h, "a", "1");             // slot 4
    VLIBCSzHashSetValue(&h, "netbios name", "nas");  // slot 12

    struct Case {
        const char *section;
        const char *format;
        std::string text;
    } cases[] = {
        {"global", nullptr, "[global]\na=1\nnetbios name=nas\nworkgroup=HOME\n"},
        {nullptr, "%s=\"%s\"\n", "a=\"1\"\nnetbios name=\"nas\"\nworkgroup=\"HOME\"\n"},
        {nullptr, "\t%s = %s\n", "\ta = 1\n\tnetbios name = nas\n\tworkgroup = HOME\n"},
    };
    for (const auto &c : cases) {
        WriteFile("/tmp/out", "");
        FILE *fp = fopen("/tmp/out", "w");
        ASSERT_NE(fp, nullptr);
        EXPECT_EQ(VLIBCSzHash2File(fp, c.section, h, c.format), 0);
        fclose(fp);
        EXPECT_EQ(ReadFile("/tmp/out").value(), c.text);
    }

    // Only a section head without a map.
    FILE *fp = fopen("/tmp/out", "w");
    EXPECT_EQ(VLIBCSzHash2File(fp, "empty", nullptr, nullptr), 0);
    fclose(fp);
    EXPECT_EQ(ReadFile("/tmp/out").value(), "[empty]\n");

    // Formats that cannot take a key and a value write nothing.
    for (const char *bad : {"%s=\n", "%s %s\n", "%s=%s", "%s=%s%d\n", "%s=%n%s\n", "%d=%s\n"}) {
        fp = fopen("/tmp/out", "w");
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCSzHash2File(fp, "s", h, bad), -1) << bad;
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00) << bad;
        fclose(fp);
        EXPECT_EQ(ReadFile("/tmp/out").value(), "") << bad;
    }

    // A stream that cannot be written.
    fp = fopen("/tmp/out", "r");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCSzHash2File(fp, "s", h, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0B00);
    fclose(fp);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCSzHash2File(nullptr, "s", h, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCSzHashFree(h);
}
