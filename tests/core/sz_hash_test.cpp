#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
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
    // The 25th key finds 7 of 31 free, below a quarter: 4 * 31 - 5 slots
    // (the block may grow where it lies or move; h follows it).
    ASSERT_GE(VLIBCSzHashSetValue(&h, "k24", "v24"), 0);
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
    VLIBCSzHashSetValue(&h, "workgroup", "HOME");    // slot 30
    VLIBCSzHashSetValue(&h, "a", "1");               // slot 4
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

namespace {

// The whole block as text: the counts, each used slot as
// "slot:keyOffset,valueOffset" (offsets into the pool, "-" for a NULL value
// of an empty slot) and the used pool with each NUL shown as '|'.
std::string Dump(const SzHash *h)
{
    const char *pool = Pool(h);
    std::string out = std::to_string(h->nSlots) + " " + std::to_string(h->nItems) + " " + std::to_string(h->cbPool) +
                      " " + std::to_string(h->cbFree) + " " + std::to_string(h->pFree - pool) + "\n";
    for (int i = 0; i < h->nSlots; i++) {
        const SzHashSlot &s = h->slots[i];
        if (!s.key && !s.value) continue;
        out += std::to_string(i) + ":" + (s.key ? std::to_string(s.key - pool) : "-") + "," +
               std::to_string(s.value - pool) + " ";
    }
    out += "\n";
    for (const char *p = pool; p < h->pFree; p++) out += *p ? *p : '|';
    return out;
}

}  // namespace

TEST(SzHash, CollidingKeysKeepTheirOrderAndBytesAcrossGrowth)
{
    // Keys made of the same 4-byte words in other orders have the same sum,
    // so they share their start slot at every table size; "w<n>" keys fill
    // the table between them.
    const char *words[] = {"aaaa", "bbbb", "cccc", "dddd"};
    std::vector<std::string> colliding;
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++)
            if (a != b) colliding.push_back(std::string(words[a]) + words[b]);
    SzHash *h = VLIBCSzHashAllocator(7, 48);
    ASSERT_NE(h, nullptr);
    std::vector<std::string> dumps;
    for (size_t i = 0; i < colliding.size(); i++) {
        ASSERT_GE(VLIBCSzHashSetValue(&h, colliding[i].c_str(), ("v" + std::to_string(i)).c_str()), 0);
        ASSERT_GE(VLIBCSzHashSetValue(&h, ("w" + std::to_string(i)).c_str(), "x"), 0);
        if (i % 3 == 2) {
            // Tombstones in the middle of a run, then a key taking one back.
            EXPECT_NE(VLIBCSzHashRemoveKey(h, colliding[i - 1].c_str()), nullptr);
            ASSERT_GE(VLIBCSzHashSetValue(&h, colliding[i - 2].c_str(), "replaced"), 0);
        }
        if (i == 5 || i == 11) dumps.push_back(Dump(h));
    }
    ASSERT_GE(VLIBCSzHashSetValue(&h, colliding[1].c_str(), "back"), 0);
    dumps.push_back(Dump(h));
    for (size_t i = 0; i < colliding.size(); i++) {
        const char *v = VLIBCSzHashGetValue(h, colliding[i].c_str());
        EXPECT_EQ(v == nullptr, i % 3 == 1 && i != 1) << colliding[i];
    }
    std::string order;
    for (const auto &k : Keys(h)) order += k + " ";
    EXPECT_EQ(order,
              "w9 ccccdddd ddddcccc w8 w7 w6 bbbbdddd w5 w10 w4 w3 w2 aaaadddd ddddaaaa w1 w0 w11 "
              "ccccaaaa aaaacccc bbbbaaaa aaaabbbb ");
    const std::string pool87 =
        "w5|x|bbbbaaaa|replaced|aaaabbbb|replaced|w6|x|ccccdddd|v8|bbbbdddd|v5|w7|x|w0|x|w8|x|"
        "ddddbbbb|v10|w1|x|aaaadddd|v2|ddddaaaa|v9|w2|x|w9|x|w3|x|ccccaaaa|replaced|w4|x|w10|x|"
        "ddddcccc|v11|w11|x|replaced|";
    const std::string slots87 =
        "8:132,135 10:46,55 11:171,180 13:80,83 18:70,73 23:41,44 27:58,67 28:0,3 29:-,94 "
        "30:165,169 33:160,163 38:137,140 43:127,130 44:103,112 45:115,190 48:98,101 53:75,78 "
        "55:184,188 61:142,151 ";
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_EQ(dumps[0],
              "23 10 111 6 105\n"
              "2:91,94 3:17,96 4:39,48 8:79,88 10:29,32 13:0,3 14:5,14 15:-,71 16:34,37 19:57,60 "
              "22:74,77 \n"
              "w1|x|aaaadddd|v2|bbbbaaaa|v3|w0|x|w2|x|aaaabbbb|replaced|w3|x|bbbbcccc|v4|w4|x|bbbbdddd|"
              "v5|w5|x|replaced|");
    EXPECT_EQ(dumps[1], "87 20 266 67 199\n" + slots87 + "78:5,14 79:23,32 \n" + pool87);
    EXPECT_EQ(dumps[2], "87 21 266 53 213\n" + slots87 + "62:199,208 78:5,14 79:23,32 \n" + pool87 + "aaaacccc|back|");
    VLIBCSzHashFree(h);
}

TEST(SzHash, GrowthWhereTheBlockLiesOrMovedGivesTheSameBlock)
{
    // The same sets, longer values and removals on two maps; behind the
    // second one a small allocation is made after every step, so its block
    // cannot grow where it lies and moves. Both blocks stay byte for byte
    // those of a fresh rebuild: the same slots, the same pool offsets and
    // texts.
    SzHash *a = VLIBCSzHashAllocator(7, 48);
    SzHash *b = VLIBCSzHashAllocator(7, 48);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::vector<std::unique_ptr<char[]>> blockers;
    int moves = 0;
    for (int i = 0; i < 600; i++) {
        const std::string key = (i % 5 ? "key_" : "k") + std::to_string(i % 450);
        const std::string value(static_cast<size_t>(i % 9), static_cast<char>('a' + i % 26));
        ASSERT_GE(VLIBCSzHashSetValue(&a, key.c_str(), value.c_str()), 0);
        const SzHash *before = b;
        ASSERT_GE(VLIBCSzHashSetValue(&b, key.c_str(), value.c_str()), 0);
        moves += b != before;
        blockers.push_back(std::make_unique<char[]>(64));
        if (i % 7 == 6) {
            const std::string gone = "key_" + std::to_string(i / 2);
            EXPECT_EQ(VLIBCSzHashRemoveKey(a, gone.c_str()) == nullptr,
                      VLIBCSzHashRemoveKey(b, gone.c_str()) == nullptr);
        }
        ASSERT_EQ(Dump(a), Dump(b)) << "step " << i;
    }
    EXPECT_GT(moves, 0);
    for (const SzHash *h : {a, b}) {
        for (int i = 0; i < 450; i += 3) {
            const std::string key = (i % 5 ? "key_" : "k") + std::to_string(i);
            if (const char *v = VLIBCSzHashGetValue(h, key.c_str())) {
                EXPECT_EQ(strlen(v), static_cast<size_t>(i % 9));
            }
        }
    }
    VLIBCSzHashFree(a);
    VLIBCSzHashFree(b);
}

namespace {

// The start slot of a key as the map computes it: its bytes read as 32-bit
// little-endian words (the tail zero-padded) added up, modulo the slots.
int StartSlot(const SzHash *h, const std::string &key)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < key.size(); i += 4) {
        uint32_t w = 0;
        for (size_t k = 0; k < 4 && i + k < key.size(); k++)
            w |= static_cast<uint32_t>(static_cast<unsigned char>(key[i + k])) << (8 * k);
        sum += w;
    }
    return static_cast<int>(sum % static_cast<uint32_t>(h->nSlots));
}

}  // namespace

TEST(SzHash, RandomOperationsKeepTheProbeWalks)
{
    // Sets, replacements, removals and clears in a random order on few
    // distinct keys (so keys come back after removal), checked after every
    // step against what the slots show: a new key goes to the first slot of
    // its walk without a key, every live key is found, every other key is not.
    SzHash *h = VLIBCSzHashAllocator(5, 16);
    ASSERT_NE(h, nullptr);
    std::map<std::string, std::string> model;
    uint32_t seed = 7;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int step = 0; step < 6000; step++) {
        const std::string key = (next() % 2 ? "key_" : "k") + std::to_string(next() % 700);
        const uint32_t op = next() % 100;
        if (op < 60) {
            const std::string value(next() % 12, static_cast<char>('a' + step % 26));
            const bool isNew = model.count(key) == 0;
            const int slot = VLIBCSzHashSetValue(&h, key.c_str(), value.c_str());
            ASSERT_GE(slot, 0);
            ASSERT_STREQ(h->slots[slot].key, key.c_str());
            if (isNew) {
                for (int i = StartSlot(h, key); i != slot; i = (i + 1) % h->nSlots)
                    ASSERT_NE(h->slots[i].key, nullptr) << "step " << step << " slot " << i;
            }
            model[key] = value;
        } else if (op < 98) {
            char *old = VLIBCSzHashRemoveKey(h, key.c_str());
            ASSERT_EQ(old != nullptr, model.count(key) == 1) << key;
            model.erase(key);
        } else {
            ASSERT_EQ(VLIBCSzHashClear(h), h);
            model.clear();
        }
        ASSERT_EQ(h->nItems, static_cast<int>(model.size()));
        if (step % 97 == 0 || step > 5900) {
            for (const auto &[k, v] : model) {
                ASSERT_STREQ(VLIBCSzHashGetValue(h, k.c_str()), v.c_str()) << k;
            }
            for (int i = 0; i < 700; i += 7) {
                const std::string absent = "k" + std::to_string(i);
                if (model.count(absent)) continue;
                ASSERT_EQ(VLIBCSzHashGetValue(h, absent.c_str()), nullptr) << absent;
            }
        }
    }
    VLIBCSzHashFree(h);
}

TEST(SzHash, GrowthThroughManySetsAndRemovesKeepsPairsAndLayout)
{
    // Thousands of keys set, replaced by longer values and removed, so the
    // block grows many times with tombstones and replaced values in it.
    // After every growth the block equals a fresh map of the new shape into
    // which the pairs were set one by one in their old slot order (the same
    // slots, pool offsets and texts), and the whole map always holds exactly
    // the model's pairs.
    SzHash *h = VLIBCSzHashAlloc(0);
    ASSERT_NE(h, nullptr);
    std::map<std::string, std::string> model;
    uint32_t seed = 99;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    int growths = 0;
    for (int step = 0; step < 40000; step++) {
        const std::string key = "user_" + std::to_string(next() % 20000);
        if (next() % 4 == 0) {
            ASSERT_EQ(VLIBCSzHashRemoveKey(h, key.c_str()) != nullptr, model.erase(key) == 1) << key;
            continue;
        }
        const std::string value(1 + next() % 24, static_cast<char>('a' + step % 26));
        // The pairs in slot order before a set that may grow the block (few
        // slots or little pool left).
        std::vector<std::pair<std::string, std::string>> before;
        const bool mayGrow = 4 * (h->nSlots - h->nItems) < h->nSlots + 8 || h->cbFree < 64;
        if (mayGrow) {
            for (int i = 0; i < h->nSlots; i++)
                if (h->slots[i].key) before.emplace_back(h->slots[i].key, h->slots[i].value);
        }
        const int32_t slots = h->nSlots, pool = h->cbPool;
        ASSERT_GE(VLIBCSzHashSetValue(&h, key.c_str(), value.c_str()), 0);
        model[key] = value;
        if (h->nSlots == slots && h->cbPool == pool) continue;
        ASSERT_TRUE(mayGrow) << "step " << step;
        growths++;
        SzHash *fresh = VLIBCSzHashAllocator(h->nSlots, h->cbPool);
        ASSERT_NE(fresh, nullptr);
        for (const auto &[k, v] : before) ASSERT_GE(VLIBCSzHashSetValue(&fresh, k.c_str(), v.c_str()), 0);
        ASSERT_GE(VLIBCSzHashSetValue(&fresh, key.c_str(), value.c_str()), 0);
        ASSERT_EQ(fresh->nSlots, h->nSlots);
        ASSERT_EQ(Dump(h), Dump(fresh)) << "step " << step;
        VLIBCSzHashFree(fresh);
    }
    EXPECT_GT(growths, 8);
    ASSERT_EQ(h->nItems, static_cast<int>(model.size()));
    for (const auto &[k, v] : model) ASSERT_STREQ(VLIBCSzHashGetValue(h, k.c_str()), v.c_str()) << k;
    std::vector<std::string> keys = Keys(h);
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> want;
    for (const auto &kv : model) want.push_back(kv.first);
    EXPECT_EQ(keys, want);
    VLIBCSzHashFree(h);
}
