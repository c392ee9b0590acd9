// The stored form of share records.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"

namespace {

// Pins the byte form in which share records are stored, and checks that reading it back restores
// the record or fails on damage. Make builds a record that the caller releases with VEMOShareFree,
// and Pack copies its stored form into a vector, which the tests hand to VEMOShareDBUnPack, whole
// or damaged. A stored value is a 56-byte header of fourteen little-endian words, which Le spells
// out for the expected bytes, followed by the texts.
std::vector<unsigned char> Le(std::initializer_list<uint32_t> words)
{
    std::vector<unsigned char> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(w >> (8 * i)));
    return out;
}

VEMOSHARE *Make(const char *name, const char *path, const char *comment = nullptr, const char *no = nullptr,
                const char *rw = nullptr, const char *ro = nullptr)
{
    VEMOSHARE t{};
    t.szName = const_cast<char *>(name);
    t.szPath = const_cast<char *>(path);
    t.szComment = const_cast<char *>(comment);
    t.szNoAccessList = const_cast<char *>(no);
    t.szRWList = const_cast<char *>(rw);
    t.szROList = const_cast<char *>(ro);
    t.fType = 4;
    t.fBrowseable = 1;
    t.ftpFlags = 2;
    t.status = 0x1C3;
    t.lenEncKey = 16;
    return VEMOShareAlloc(&t);
}

std::vector<unsigned char> Pack(const VEMOSHARE *p)
{
    auto *v = static_cast<unsigned char *>(VEMOShareDBPack(p));
    EXPECT_NE(v, nullptr);
    if (!v) return {};
    // The packer returns just a pointer, so the length is read from the value itself, from the
    // word at byte 44. The top byte is cast before its shift because 0x80 or more shifted by 24
    // does not fit a signed int.
    uint32_t size = v[44] | v[45] << 8 | v[46] << 16 | static_cast<uint32_t>(v[47]) << 24;
    std::vector<unsigned char> out(v, v + size);
    std::free(v);
    return out;
}

}  // namespace

TEST(SharePack, GoldenBytesOfASmallRecord)
{
    VEMOSHARE *p = Make("a", "/p", nullptr, "x");
    ASSERT_NE(p, nullptr);
    // Texts from byte 56: "x\0/p\0a\0" (the no-access list lowest, the name last).
    std::vector<unsigned char> expect = Le({0, 57, 58, 54, 52, 58, 58, 4, 1, 2, 0x1C3, 63, 59, 16});
    // Offsets count from byte 4: the name's 57 means byte 61, and the empty texts' 58 means byte
    // 62, the name's terminator. The whole value is 56 + 7 = 63 bytes.
    for (char c : std::string("x\0/p\0a\0", 7)) expect.push_back(static_cast<unsigned char>(c));
    EXPECT_EQ(Pack(p), expect);
    VEMOShareFree(p);
}

TEST(SharePack, RoundTripIntoNewSmallAndLargeBlocks)
{
    VEMOSHARE *p = Make("Data", "/volume1/data", "my \"files\"", "u3,@g", "u1,u2", "@users");
    ASSERT_NE(p, nullptr);
    std::vector<unsigned char> v = Pack(p);
    vemo::test::ExpectGolden("share_record", std::string(v.begin(), v.end()));
    VEMOSHARE *small = static_cast<VEMOSHARE *>(std::calloc(1, sizeof(VEMOSHARE)));
    small->cbAlloc = sizeof(VEMOSHARE);
    VEMOSHARE *large = static_cast<VEMOSHARE *>(std::calloc(1, 4096));
    large->cbAlloc = 4096;
    VEMOSHARE *none = nullptr;
    // Covers no block, a block without room for texts and one with room to spare. The variables'
    // addresses are passed because unpacking may replace a block, and whatever they then hold is
    // freed after the loop.
    for (VEMOSHARE **pp : {&none, &small, &large}) {
        ASSERT_EQ(VEMOShareDBUnPack(v.data(), v.size(), pp), 0);
        VEMOSHARE *q = *pp;
        EXPECT_STREQ(q->szName, "Data");
        EXPECT_STREQ(q->szComment, "my \"files\"");
        EXPECT_STREQ(q->szPath, "/volume1/data");
        EXPECT_STREQ(q->szNoAccessList, "u3,@g");
        EXPECT_STREQ(q->szRWList, "u1,u2");
        EXPECT_STREQ(q->szROList, "@users");
        EXPECT_EQ(q->fType, 4);
        EXPECT_EQ(q->fBrowseable, 1);
        EXPECT_EQ(q->ftpFlags, 2);
        EXPECT_EQ(q->status, 0x1C3);
        EXPECT_EQ(q->lenEncKey, 16);
        EXPECT_EQ(q->cbUsed, p->cbUsed);
        EXPECT_GE(q->cbAlloc, q->cbUsed);
        // Just the text areas are compared, since the structs hold pointers into their own blocks.
        EXPECT_EQ(std::memcmp(reinterpret_cast<char *>(q) + sizeof(VEMOSHARE),
                              reinterpret_cast<char *>(p) + sizeof(VEMOSHARE), p->cbUsed - sizeof(VEMOSHARE)),
                  0);
        // Packing the copy gives the same bytes.
        EXPECT_EQ(Pack(q), v);
    }
    // A block that is large enough keeps its recorded size instead of shrinking to cbUsed.
    EXPECT_EQ(large->cbAlloc, 4096);
    VEMOShareFree(none);
    VEMOShareFree(small);
    VEMOShareFree(large);
    VEMOShareFree(p);
}

TEST(SharePack, EmptyTextsUnpackAsEmpty)
{
    VEMOSHARE *p = Make("a", "/p");
    ASSERT_NE(p, nullptr);
    std::vector<unsigned char> v = Pack(p);
    VEMOSHARE *q = nullptr;
    ASSERT_EQ(VEMOShareDBUnPack(v.data(), v.size(), &q), 0);
    char *last = reinterpret_cast<char *>(q) + q->cbUsed - 1;
    for (char *sz : {q->szComment, q->szNoAccessList, q->szRWList, q->szROList}) EXPECT_EQ(sz, last);
    VEMOShareFree(q);
    VEMOShareFree(p);
}

TEST(SharePack, DamagedValuesFailCleanly)
{
    VEMOSHARE *p = Make("name", "/p", "c");
    ASSERT_NE(p, nullptr);
    const std::vector<unsigned char> good = Pack(p);
    // Takes the vector by value, so good stays intact for the next case. good has 56 + 10 = 66
    // bytes, so a name offset of 66 leads to byte 70, past the end, and a comment offset of 10 to
    // byte 14, inside the header.
    auto setWord = [](std::vector<unsigned char> v, size_t at, uint32_t w) {
        for (int i = 0; i < 4; ++i) v[at + i] = static_cast<unsigned char>(w >> (8 * i));
        return v;
    };
    struct Case {
        const char *what;
        std::vector<unsigned char> value;
    } cases[] = {
        {"short header", std::vector<unsigned char>(good.begin(), good.begin() + 40)},
        {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 56)},
        {"name offset past the end", setWord(good, 4, static_cast<uint32_t>(good.size()))},
        {"path offset huge", setWord(good, 12, 0xFFFFFFF0u)},
        {"offset into the header", setWord(good, 8, 10)},
        {"cut inside the name (no NUL)", std::vector<unsigned char>(good.begin(), good.end() - 1)},
        {"no NUL at all",
         [&] {
             std::vector<unsigned char> v = good;
             // The header is left alone, so the offsets stay in range and the missing terminators
             // alone must cause the refusal.
             for (size_t i = 56; i < v.size(); ++i) v[i] = 'z';
             return v;
         }()},
    };
    for (const Case &c : cases) {
        // An exactly sized heap copy, so that ASan sees any read past its end.
        auto *buf = static_cast<unsigned char *>(std::malloc(c.value.size()));
        std::memcpy(buf, c.value.data(), c.value.size());
        VEMOSHARE *q = nullptr;
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOShareDBUnPack(buf, c.value.size(), &q), -1) << c.what;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_DATA) << c.what;
        // A refused value must leave q null, so the loop has no record to free.
        EXPECT_EQ(q, nullptr) << c.what;
        std::free(buf);
    }
    VEMOSHARE *q = nullptr;
    EXPECT_EQ(VEMOShareDBUnPack(nullptr, 10, &q), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VEMOShareFree(p);
}
