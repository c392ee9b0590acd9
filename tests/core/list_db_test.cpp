/*
 * Checks how a string list is turned into one flat image, read back, and stored as a record in a
 * database file. The image has a 24-byte header of 32-bit little-endian fields, then the array of
 * item offsets, a free gap, and the texts up to the last byte, a NUL that serves as the empty
 * text. Tests pack a list, or build an image by hand, then change chosen fields and see whether
 * unpacking accepts it. Damaged images must give error 0x4000 and bad arguments 0x0D00. Lists,
 * images and database buffers are each released by their own call.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "testkit.h"
#include "vlibc_bdb.h"
#include "vlibc_error.h"
#include "vlibc_szlist.h"

using namespace vemo::test;

// The scramblers' keys are settings of the box.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// Copies the texts out, so the result can be compared after the list has changed or been freed.
std::vector<std::string> Items(const SzList *list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->nItem; i++) out.emplace_back(VLIBCSzListGet(list, i));
    return out;
}

uint32_t Le32(const std::string &img, size_t off)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(img.data()) + off;
    // The top byte is widened to unsigned before the shift, since as an int a value of 128 or more
    // would run into the sign bit. Bytes 00 02 00 00 read as 512.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(std::string &img, size_t off, uint32_t v)
{
    // Overwrites four bytes in place, so the image must already reach off + 4.
    for (int i = 0; i < 4; i++) img[off + i] = static_cast<char>(v >> (8 * i));
}

// A list with plain, UTF-8 and empty items, and its packed image.
SzList *Fixture()
{
    // The caller frees the list. Inserting at index 5 when only 0 to 2 exist leaves a gap, which
    // is where the empty items come from. The push calls take the address of the pointer so that
    // they can replace it.
    SzList *list = VLIBCSzListAlloc(0);
    VLIBCSzListPush(&list, "[global]");
    VLIBCSzListPush(&list, "workgroup = WORKGROUP");
    VLIBCSzListPush(&list, "comment = Grüße");
    VLIBCSzListInsert(&list, 5, "after a gap");
    return list;
}

std::string Image(const SzList *list)
{
    // The packed block belongs to the caller and is released with free(), so it is copied into a
    // string first. On failure the result is an empty string.
    void *img = VLIBCListDBPack(list, static_cast<size_t>(list->cbTotal));
    EXPECT_NE(img, nullptr);
    if (!img) return "";
    std::string out(static_cast<char *>(img), static_cast<size_t>(list->cbTotal));
    free(img);
    return out;
}

}  // namespace

TEST(ListDb, PackUnpackRoundTrip)
{
    SzList *list = Fixture();
    // Grow past one block so texts sit at both ends of the image.
    for (int i = 0; i < 60; i++) VLIBCSzListPush(&list, ("item-" + std::to_string(i)).c_str());
    // Makes sure the list really outgrew 512 bytes, or the test would not cover a grown list.
    ASSERT_GT(list->cbTotal, 512);
    std::string img = Image(list);
    ASSERT_EQ(img.size(), static_cast<size_t>(list->cbTotal));
    ExpectGolden("list_image", img);

    // The header as stored: 32-bit little-endian fields and offsets.
    EXPECT_EQ(Le32(img, 0), static_cast<uint32_t>(list->cbTotal));
    EXPECT_EQ(Le32(img, 4), static_cast<uint32_t>(list->nItem));
    EXPECT_EQ(Le32(img, 8), static_cast<uint32_t>(list->cbFree));
    EXPECT_EQ(Le32(img, 12), 0u);
    // The field at 20 gives the place of the empty text, the last byte of the image.
    EXPECT_EQ(Le32(img, 20), static_cast<uint32_t>(list->cbTotal - 1));
    uint32_t off0 = Le32(img, 24);
    EXPECT_STREQ(img.data() + off0, "[global]");
    // Item offsets start at 24 with four bytes each, so item 3 is found at 36.
    EXPECT_EQ(Le32(img, 24 + 4 * 3), Le32(img, 20)) << "an empty item points at the empty text";

    SzList *back = VLIBCListDBUnpack(img.data(), img.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Items(back), Items(list));
    EXPECT_EQ(back->cbTotal, list->cbTotal);
    EXPECT_EQ(back->cbFree, list->cbFree);

    // The unpacked list is a working list of its own.
    ASSERT_GE(VLIBCSzListPush(&back, "one more"), 0);
    EXPECT_STREQ(VLIBCSzListGet(back, back->nItem - 1), "one more");
    EXPECT_EQ(Items(list).size() + 1, Items(back).size());

    // A sorted list keeps its sort type.
    SzList *sorted = VLIBCSzListAlloc(0);
    // The sort type is set while the list is still empty, so it is in place for every push that
    // follows.
    VLIBCSzListSort(sorted, SZLIST_SORT_CASE);
    for (const char *s : {"beta", "Alpha", "gamma"}) VLIBCSzListPush(&sorted, s);
    std::string simg = Image(sorted);
    SzList *sback = VLIBCListDBUnpack(simg.data(), simg.size());
    ASSERT_NE(sback, nullptr);
    EXPECT_EQ(sback->sortType, SZLIST_SORT_CASE);
    EXPECT_EQ(Items(sback), Items(sorted));
    // Ignoring case, gamma comes after Alpha and beta, hence index 2. The search runs on the
    // unpacked list, so its sort type and order must both have survived.
    EXPECT_EQ(VLIBCSzListCaseFind(sback, "GAMMA"), 2);

    VLIBCSzListFree(list);
    VLIBCSzListFree(back);
    VLIBCSzListFree(sorted);
    VLIBCSzListFree(sback);
}

TEST(ListDb, DamagedImagesRefused)
{
    SzList *list = Fixture();
    const std::string good = Image(list);
    const uint32_t total = static_cast<uint32_t>(list->cbTotal);
    // Read before the list is freed, because the damage functions below use these numbers to aim
    // at the edges of the image.
    const uint32_t offFree = static_cast<uint32_t>(list->offFree);
    VLIBCSzListFree(list);
    ASSERT_FALSE(good.empty());

    // Each entry breaks one rule of the layout. An item count of 0x40000000 times 4 is 0 in 32
    // bits, so a size check done in that width would miss it. (offFree - 24) / 4 + 1 is the
    // smallest count whose array runs into the texts: with offFree 431 it is 102, ending at 432.
    // An offset two past the first item's points at "lobal]" within "[global]", which ends
    // properly but is no text of its own.
    struct Case {
        const char *name;
        std::function<void(std::string &)> damage;
    } cases[] = {
        {"cut short", [](std::string &s) { s.resize(s.size() - 1); }},
        {"only a header", [](std::string &s) { s.resize(24); }},
        {"less than a header", [](std::string &s) { s.resize(10); }},
        {"longer than cbTotal", [](std::string &s) { s.push_back('\0'); }},
        {"cbTotal above the length", [&](std::string &s) { PutLe32(s, 0, total + 4); }},
        {"negative item count", [](std::string &s) { PutLe32(s, 4, 0xFFFFFFFFu); }},
        {"items beyond the block", [](std::string &s) { PutLe32(s, 4, 0x40000000u); }},
        {"item array over the texts", [&](std::string &s) { PutLe32(s, 4, (offFree - 24) / 4 + 1); }},
        {"free pointer past the end", [&](std::string &s) { PutLe32(s, 16, total + 1); }},
        {"free pointer inside the array", [](std::string &s) { PutLe32(s, 16, 24); }},
        {"empty text not the last byte", [&](std::string &s) { PutLe32(s, 20, total - 2); }},
        {"last byte not a NUL", [](std::string &s) { s.back() = 'x'; }},
        {"item offset past the end", [&](std::string &s) { PutLe32(s, 24, total); }},
        {"item offset negative", [](std::string &s) { PutLe32(s, 28, 0x80000000u); }},
        {"item offset in the header", [](std::string &s) { PutLe32(s, 24, 4); }},
        {"item offset in the free gap", [&](std::string &s) { PutLe32(s, 24, offFree - 1); }},
        {"unknown sort type", [](std::string &s) { PutLe32(s, 12, 7); }},
        {"two items share a text", [](std::string &s) { PutLe32(s, 28, Le32(s, 24)); }},
        {"item inside another's text", [](std::string &s) { PutLe32(s, 28, Le32(s, 24) + 2); }},
    };
    for (const Case &c : cases) {
        // Every case starts from the intact image, so damages do not add up.
        std::string bad = good;
        c.damage(bad);
        VLIBCErrorStateSetCode(0);
        SzList *l = VLIBCListDBUnpack(bad.data(), bad.size());
        EXPECT_EQ(l, nullptr) << c.name;
        EXPECT_EQ(VLIBCErrorStateCode(), 0x4000) << c.name;
        // In the expected case this passes null; it has something to free only if a damaged image
        // was accepted.
        VLIBCSzListFree(l);
    }

    // No data or no length counts as a wrong argument, with a different code from a damaged image.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCListDBUnpack(nullptr, 512), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCListDBUnpack(good.data(), 0), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

// Growth copies each item's text once: an image whose many items all name
// one long text would not fit the grown block. Such an image is refused,
// and a sound one of the same size still grows.
TEST(ListDb, ImageWithSharedTextsRefused)
{
    std::string img(512, '\0');
    // The text starts at 431 and its 80 letters fill bytes 431 to 510. Byte 511 is both its
    // terminating NUL and the empty text.
    const uint32_t nItem = 100, text = 512 - 1 - 80;
    PutLe32(img, 0, 512);
    PutLe32(img, 4, nItem);
    PutLe32(img, 12, 0);
    PutLe32(img, 16, text);
    PutLe32(img, 20, 511);
    for (uint32_t i = 0; i < nItem; i++) PutLe32(img, 24 + 4 * i, text);
    memset(&img[text], 'a', 80);
    // The free count must agree with the rest: 431 - 24 - 400 = 7 bytes. With every other field in
    // order, sharing is the only ground for refusal.
    PutLe32(img, 8, text - 24 - 4 * nItem);
    VLIBCErrorStateSetCode(0);
    SzList *list = VLIBCListDBUnpack(img.data(), img.size());
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x4000);
    // Runs only if the image was accepted. The push does not fit in 7 bytes and forces growth,
    // where 100 copies of 81 bytes would need 8100.
    if (list) {
        VLIBCSzListPush(&list, std::string(400, 'b').c_str());
        VLIBCSzListFree(list);
    }

    // With one item the array ends at 28 and the gap is 431 - 28 = 403 bytes. The offsets left
    // over from before now lie in that gap and mean nothing.
    PutLe32(img, 4, 1);
    PutLe32(img, 8, text - 28);
    list = VLIBCListDBUnpack(img.data(), img.size());
    ASSERT_NE(list, nullptr);
    // 600 letters exceed the 403 free bytes, so the block has to grow. The result is the index of
    // the new item.
    ASSERT_EQ(VLIBCSzListPush(&list, std::string(600, 'b').c_str()), 1);
    EXPECT_EQ(Items(list), (std::vector<std::string>{std::string(80, 'a'), std::string(600, 'b')}));
    VLIBCSzListFree(list);
}

TEST(ListDb, PackChecksItsArguments)
{
    SzList *list = Fixture();
    VLIBCErrorStateSetCode(0);
    // The size passed has to be the list's own cbTotal; larger, smaller and zero are all turned
    // down.
    EXPECT_EQ(VLIBCListDBPack(list, static_cast<size_t>(list->cbTotal) + 16), nullptr)
        << "a longer image would read past the block";
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBCListDBPack(list, 100), nullptr);
    EXPECT_EQ(VLIBCListDBPack(nullptr, 512), nullptr);
    EXPECT_EQ(VLIBCListDBPack(list, 0), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCSzListFree(list);
}

TEST(ListDb, StoredUnderUpperCasedName)
{
    BdbHandle *db = VLIBCBdbOpen("/tmp/.db.lists", O_RDWR | O_CREAT, 0);
    ASSERT_NE(db, nullptr);
    SzList *list = Fixture();
    ASSERT_EQ(VLIBCListDBSet(db, "global", list), 0);
    VLIBCSzListPush(&list, "changed");
    // Differs from the first name only in case, so both calls reach the same key and the later
    // list, with "changed" in it, remains.
    ASSERT_EQ(VLIBCListDBSet(db, "Global", list), 0);  // replaces the record
    // With 0 as the last argument the key gets no leading #. Upper-casing turns ß into SS, so the
    // key is longer in letters than the name.
    ASSERT_EQ(VLIBCListDBSetEx(db, "straße", list, 0), 0);

    // Every key in the file, in order.
    std::vector<std::string> keys;
    void *key = nullptr, *data = nullptr;
    size_t cbKey = 0, cbData = 0;
    // Type 2 is set for the first fetch and type 4 after each record, which together walk through
    // the whole file until a fetch fails.
    VLIBCBdbCursorSetType(db, 2);
    while (VLIBCBdbCursorGet(db, 0, &key, &cbKey, &data, &cbData) == 0) {
        keys.emplace_back(static_cast<char *>(key), cbKey);
        VLIBCBdbCursorSetType(db, 4);
    }
    // Keys are stored with their NUL: seven characters and the NUL make 8 bytes in both cases. The
    // # sorts before the letter S.
    EXPECT_EQ(keys, (std::vector<std::string>{std::string("#GLOBAL", 8), std::string("STRASSE", 8)}));

    ASSERT_EQ(VLIBCBdbGet(db, "#GLOBAL", 8, &data, &cbData), 0);
    // The record is the bare image, with no bytes added around it.
    ASSERT_EQ(cbData, static_cast<size_t>(list->cbTotal));
    SzList *back = VLIBCListDBUnpack(data, cbData);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Items(back), Items(list));
    VLIBCSzListFree(back);

    // A value cut short in the file is refused, not turned into a list.
    ASSERT_EQ(VLIBCBdbSet(db, "#HOME", 6, data, cbData - 100), 0);
    ASSERT_EQ(VLIBCBdbGet(db, "#HOME", 6, &data, &cbData), 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCListDBUnpack(data, cbData), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x4000);

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCListDBSet(db, nullptr, list), -1);
    EXPECT_EQ(VLIBCListDBSet(db, "x", nullptr), -1);
    EXPECT_EQ(VLIBCListDBSet(nullptr, "x", list), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);

    // The same two pointers were handed to every fetch, so one release each at the end is enough,
    // after the last use of the data.
    VLIBCBdbDataFree(key);
    VLIBCBdbDataFree(data);
    VLIBCSzListFree(list);
    EXPECT_EQ(VLIBCBdbClose(db), 0);
}
