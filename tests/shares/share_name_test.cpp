// Share records and share names.
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// Checks how share records are laid out in one memory block, which templates and names are
// refused, and how names, status bits and smb.conf values translate. The allocation tests start
// from Template, change a few fields and pass the result to VEMOShareAlloc, whose block they
// release with VEMOShareFree. Tests of a name's class or implied status first write the box's
// capabilities with Box, because the results depend on them. Failures are told apart by a shared
// error code, which several tests set to 0 before a call.
VEMOSHARE Template(const char *szName, const char *szPath)
{
    VEMOSHARE t{};
    t.szName = const_cast<char *>(szName);
    t.szPath = const_cast<char *>(szPath);
    t.fType = 2;
    t.fBrowseable = 1;
    t.lenEncKey = 32;
    return t;
}

}  // namespace

TEST(ShareAlloc, EmptyTextsPointAtTheLastByteAndTheBlockIsCompact)
{
    VEMOSHARE t = Template("data", "/volume1/data");
    t.szComment = const_cast<char *>("");
    t.status = 0x140;
    t.ftpFlags = 5;
    t.lenEncKey = 16;
    VEMOSHARE *p = VEMOShareAlloc(&t);
    ASSERT_NE(p, nullptr);
    // The two non-empty texts alone take room: "data" needs 4 + 1 bytes and "/volume1/data" 13 +
    // 1, so the block is 19 bytes longer than the struct.
    const size_t expect = sizeof(VEMOSHARE) + 5 + 14;
    EXPECT_EQ(p->cbAlloc, static_cast<int>(expect));
    EXPECT_EQ(p->cbUsed, p->cbAlloc);
    char *base = reinterpret_cast<char *>(p);
    char *last = base + expect - 1;
    EXPECT_EQ(p->szName, base + expect - 5);
    EXPECT_STREQ(p->szName, "data");
    EXPECT_EQ(p->szPath, base + expect - 5 - 14);
    EXPECT_STREQ(p->szPath, "/volume1/data");
    // The last byte is the terminator of the name, which lies highest. Pointing there gives a
    // valid empty string, for null and "" alike, without spending a byte.
    for (char *sz : {p->szComment, p->szNoAccessList, p->szRWList, p->szROList}) EXPECT_EQ(sz, last);
    EXPECT_EQ(p->fType, 2);
    EXPECT_EQ(p->ftpFlags, 5);
    EXPECT_EQ(p->status, 0x140);
    EXPECT_EQ(p->lenEncKey, 16);
    VEMOShareFree(p);
}

TEST(ShareAlloc, TextsLieDownwardInFieldOrderAfterZeroes)
{
    VEMOSHARE t = Template("n", "/p");
    t.szComment = const_cast<char *>("c");
    t.szNoAccessList = const_cast<char *>("x");
    t.szRWList = const_cast<char *>("w");
    t.szROList = const_cast<char *>("r");
    VEMOSHARE *p = VEMOShareAlloc(&t);
    ASSERT_NE(p, nullptr);
    const char *texts = reinterpret_cast<char *>(p) + sizeof(VEMOSHARE);
    // The name sits at the top and each later field below it, so reading upward meets szROList
    // first. The lengths are explicit because NULs lie between the texts. The 13th byte, the last
    // terminator, is not compared here but is counted in cbUsed below.
    EXPECT_EQ(std::string(texts, 12), std::string("r\0w\0x\0/p\0c\0n\0", 13).substr(0, 12));
    EXPECT_EQ(p->cbUsed, static_cast<int>(sizeof(VEMOSHARE) + 13));
    VEMOShareFree(p);
}

TEST(ShareAlloc, RefusesBadTemplatesWithTheirCodes)
{
    struct Case {
        const char *name, *path, *comment, *rw;
        int fType;
        int code;
    } cases[] = {
        {nullptr, "/v", nullptr, nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"a", nullptr, nullptr, nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"a", "/v", nullptr, nullptr, -1, VLIBERR_BAD_PARAMETER},
        {"a/b", "/v", nullptr, nullptr, 1, VLIBERR_BAD_SHARE_NAME},
        {"a", "v", nullptr, nullptr, 1, VLIBERR_MISSING_PART},
        {"a", "/v", "x\n[evil]", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"a", "/v\r", nullptr, nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"a", "/v", nullptr, "u1,\nu2", 1, VLIBERR_BAD_PARAMETER},
        // smb.conf readers join a line ending in a backslash with the next
        // one and cut the blanks at its end.
        {"a", "/volume1/back\\", nullptr, nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"a", "/volume1/back ", nullptr, nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"a", "/volume1/back\t", nullptr, nullptr, 1, VLIBERR_BAD_PARAMETER},
    };
    for (const Case &c : cases) {
        VEMOSHARE t = Template(c.name, c.path);
        t.szComment = const_cast<char *>(c.comment);
        t.szRWList = const_cast<char *>(c.rw);
        t.fType = c.fType;
        // Without the reset, a row expecting the same code as the row before it would pass even if
        // the call set no code.
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOShareAlloc(&t), nullptr) << (c.name ? c.name : "(null)");
        EXPECT_EQ(VLIBCErrorStateCode(), c.code) << (c.name ? c.name : "(null)");
    }
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOShareAlloc(nullptr), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    // Inside a path both are plain characters.
    for (const char *path : {"/volume1/a\\b", "/volume1/a b"}) {
        VEMOSHARE t = Template("a", path);
        VEMOSHARE *p = VEMOShareAlloc(&t);
        EXPECT_NE(p, nullptr) << path;
        VEMOShareFree(p);
    }
}

TEST(ShareName, CharacterAndLengthRule)
{
    std::string greek32, greek33;
    // Each letter is two bytes in UTF-8. 32 of them make 64 bytes and still pass while 33 fail, so
    // the limit counts characters, not bytes.
    for (int i = 0; i < 32; ++i) greek32 += "\xce\xb1";
    greek33 = greek32 + "\xce\xb1";
    struct Case {
        std::string name;
        int ok;
    } cases[] = {
        {"data", 1},
        {"My Files_2.x-y", 1},
        {greek32, 1},
        {std::string(32, 'a'), 1},
        {std::string(33, 'a'), 0},
        {greek33, 0},
        {"", 0},
        {"-data", 0},
        {" data", 0},
        {"data ", 0},
        {"a/b", 0},
        {"a@b", 0},
        {"a:b", 0},
        {"a\tb", 0},
        {"d-", 1},
    };
    for (const Case &c : cases) EXPECT_EQ(BlVLIBIsShareName(c.name.c_str()), c.ok) << c.name;
    EXPECT_EQ(BlVLIBIsShareName(nullptr), 0);
}

namespace {

void Box(const std::string &extra, int maxdisks = 4)
{
    WriteFile("/etc.defaults/vemoinfo.conf", "maxdisks=\"" + std::to_string(maxdisks) + "\"\n" + extra);
}

}  // namespace

TEST(ShareName, ClassOnABoxWithDisksAndNoServices)
{
    Box("supportphoto=\"no\"\n");
    struct Case {
        const char *name;
        int cls;
    } cases[] = {
        {"usbshare1-2", 0x0A}, {"usbbackup", 0x0A}, {"satashare3", 0x12}, {"satabackup", 0x12}, {"home", 0x02},
        {"homes", 0x02},       {"printers", 0x02},  {"global", 0x02},     {"Homes", 0},         {"@eaDir", 0x02},
        {"a@b", 0x02},         {"@tmp@", 0},        {"lost+found", 0x02}, {".", 0x02},          {"..", 0x02},
        {"photo", 0},          {"web", 0},          {"data", 0},
    };
    // The values are bit sets: 0x0A is 0x08 | 0x02 and 0x12 is 0x10 | 0x02. Case matters, so
    // "homes" gives 0x02 but "Homes" gives 0.
    for (const Case &c : cases) EXPECT_EQ(VEMOShareNameClassGet(c.name), c.cls) << c.name;
    EXPECT_EQ(VEMOShareNameClassGet(nullptr), -1);
}

TEST(ShareName, ClassOfServiceNamesFollowsCapabilities)
{
    // Capabilities are cached per process, so each configuration gets its own child. The result
    // comes back as the exit status, which is why the checks are gathered in ok rather than made
    // with EXPECT lines.
    int status = RunInChild([] {
        Box("supportweb=\"yes\"\nsupportitunes=\"YES\"\nsupportphoto=\"yes\"\nnetbkp=\"yes\"\n"
            "supportsurveillance=\"no\"\n");
        bool ok = VEMOShareNameClassGet("web") == 1 && VEMOShareNameClassGet("music") == 1 &&
                  VEMOShareNameClassGet("video") == 0 && VEMOShareNameClassGet("photo") == 1 &&
                  VEMOShareNameClassGet("NetBackup") == 1 && VEMOShareNameClassGet("netbackup") == 0 &&
                  VEMOShareNameClassGet("surveillance") == 0;
        // Cached for the life of the process.
        Box("supportweb=\"no\"\n");
        ok = ok && VEMOShareNameClassGet("web") == 1;
        return ok ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    status = RunInChild([] {
        Box("supportmediaservice=\"yes\"\n");
        return VEMOShareNameClassGet("video") == 1 && VEMOShareNameClassGet("music") == 1 ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ShareName, ClassOnABoxWithoutInternalDisks)
{
    Box("supportweb=\"yes\"\n", 0);
    EXPECT_EQ(VEMOShareNameClassGet("usbshare1"), 0x0A);
    EXPECT_EQ(VEMOShareNameClassGet("satashare1"), 0x12);
    // Without disks these names all collapse to 0x08, including "homes" and "..", which give 0x02
    // on a box with disks, and "web", although its capability is on.
    for (const char *name : {"data", "homes", "web", "a@b", ".."}) EXPECT_EQ(VEMOShareNameClassGet(name), 0x08) << name;
}

TEST(ShareName, ImpliedStatus)
{
    Box("supportphoto=\"no\"\n");
    struct Case {
        const char *name;
        int status;
    } cases[] = {{"photo", 0x20}, {"VIDEO", 0x20}, {"Music", 0x20}, {"homes", 0x20},
                 {"photos", 0},   {"data", 0},     {"web", 0}};
    // Unlike the class, the implied status ignores case ("VIDEO" gives 0x20), but the whole name
    // must match, so "photos" gives 0.
    for (const Case &c : cases) EXPECT_EQ(VEMOShareNameStatusGet(c.name), c.status) << c.name;
    Box("support_usb_volume=\"yes\"\n");
    EXPECT_EQ(VEMOShareNameStatusGet("data"), 0x80);
    // The bit from the name and the bit from the box add up: 0x20 | 0x80 is 0xA0. The second Box
    // call takes effect within the same process, so the earlier calls must not have cached this
    // setting.
    EXPECT_EQ(VEMOShareNameStatusGet("photo"), 0xA0);
}

TEST(ShareName, StatusText)
{
    struct Case {
        int status;
        const char *text;
    } cases[] = {{0, "normal"},    {0x7F0, "normal"}, {0x3, "encrypt"}, {0x7, "encrypt"}, {0x2, "decrypt"},
                 {0x6, "decrypt"}, {0x1, "other"},    {0x8, "other"},   {0x4, "other"}};
    // The low four bits decide, so 0x7F0 is still "normal". Bits 0 and 1 together give "encrypt",
    // bit 1 without bit 0 gives "decrypt", and bit 2 changes neither; the remaining low values
    // tested give "other".
    for (const Case &c : cases) {
        char buf[16] = "x";
        EXPECT_EQ(ShareStatusTextGet(c.status, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, c.text) << c.status;
    }
    char small[4];
    // A text that does not fit is cut and terminated, and the call still succeeds: four bytes hold
    // "nor" and its NUL.
    EXPECT_EQ(ShareStatusTextGet(0, small, sizeof small), 0);
    EXPECT_STREQ(small, "nor");
    EXPECT_EQ(ShareStatusTextGet(0, nullptr, 4), -1);
}

TEST(ShareName, SectionNameParse)
{
    struct Case {
        const char *line;
        int cb;
        const char *name;
    } cases[] = {{"  [data]  ", 64, "data"}, {"data", 64, "data"}, {"[a]b]", 64, "a]b"}, {"[x", 64, "x"},
                 {"[abcdef]", 4, "abc"},     {"[]", 64, ""},       {"[ab]", 3, "ab"}};
    for (const Case &c : cases) {
        char buf[64];
        // The row's size is passed instead of the buffer's to test the cut. It includes the
        // terminator, so 4 turns "abcdef" into "abc" and 3 just holds "ab". The name runs to the
        // last closing bracket, and a missing one is accepted.
        EXPECT_EQ(ShareSectionNameParse(c.line, buf, c.cb), 0) << c.line;
        EXPECT_STREQ(buf, c.name) << c.line;
    }
    char buf[8];
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(ShareSectionNameParse("[a]", buf, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(ShareSectionNameParse(nullptr, buf, 8), -1);
}

TEST(ShareConfValues, AccessTypeBothWays)
{
    struct Case {
        const char *guest, *writeable;
        int fType;
    } cases[] = {{"yes", "yes", 2}, {"yes", "no", 1},   {"no", "no", 4},
                 {"no", "yes", -1}, {"Yes", "yes", -1}, {"", "no", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(ShareFTypeGetFromConf(c.guest, c.writeable), c.fType) << c.guest << c.writeable;
    EXPECT_EQ(ShareFTypeGetFromConf(nullptr, "no"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    struct Out {
        int fType;
        const char *guest, *writeable;
    } outs[] = {{4, "no", "no"}, {2, "yes", "yes"}, {1, "yes", "no"}, {6, "no", "no"}, {3, "yes", "yes"}};
    for (const Out &o : outs) {
        char g[32], w[32];
        ASSERT_EQ(ShareFTypeSetToConf(o.fType, g, w, sizeof g, sizeof w), 0) << o.fType;
        EXPECT_STREQ(g, o.guest);
        EXPECT_STREQ(w, o.writeable);
        // Each access type reads back the same (the lowest-tested bit wins).
        EXPECT_EQ(ShareFTypeGetFromConf(g, w), (o.fType & 4) ? 4 : (o.fType & 2) ? 2 : 1);
    }
    char g[32], w[32];
    // 8 is not zero but has none of the bits 4, 2 and 1, so it gets the access type error, whereas
    // 0 counts as a bad parameter.
    EXPECT_EQ(ShareFTypeSetToConf(8, g, w, sizeof g, sizeof w), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_ACCESS_TYPE);
    EXPECT_EQ(ShareFTypeSetToConf(0, g, w, sizeof g, sizeof w), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    // Type 1 writes "yes" for guest, which takes four bytes with its terminator. Three bytes must
    // fail here, not cut the value as the status text does.
    EXPECT_EQ(ShareFTypeSetToConf(1, g, w, 3, sizeof w), -1);
}

TEST(ShareConfValues, RemoveSameUsersKeepsEachItemOnce)
{
    struct Case {
        const char *in;
        std::vector<std::string> items;
        int ret;
    } cases[] = {{"a,b,b,c", {"a", "b", "c"}, 1},
                 {",,a,,A,a,", {"A", "a"}, 1},
                 {"@users,@users", {"@users"}, 1},
                 {"", {}, 0},
                 {",,", {}, 1}};
    for (const Case &c : cases) {
        std::string buf(c.in);
        EXPECT_EQ(RemoveSameUsers(buf.data()), c.ret) << c.in;
        std::vector<std::string> items;
        std::string text(buf.c_str());
        size_t at = 0;
        // A comma left at the start, at the end or doubled would yield an empty item here and fail
        // the comparison, so the split also checks that stray commas are gone.
        while (!text.empty() && at <= text.size()) {
            size_t comma = text.find(',', at);
            if (comma == std::string::npos) comma = text.size();
            items.push_back(text.substr(at, comma - at));
            at = comma + 1;
        }
        // Sorting makes the check independent of the order in which items are kept. Upper case
        // sorts first, and "A" and "a" stay two items because case counts.
        std::sort(items.begin(), items.end());
        EXPECT_EQ(items, c.items) << c.in;
    }
    EXPECT_EQ(RemoveSameUsers(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}
