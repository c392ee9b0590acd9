// Share records in an open share database: get, set, delete, existence and
// the cursor.
#include <fcntl.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"

static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

const char *kDb = "/tmp/share_records.db";

// Builds the handle by hand, with only pDb set and the rest zero. The file is created if missing
// but not emptied, so a second call finds the records stored through the first.
VEMO_SHARE_DB *OpenDb()
{
    auto *db = static_cast<VEMO_SHARE_DB *>(calloc(1, sizeof(VEMO_SHARE_DB)));
    db->pDb = VLIBCBdbOpen(kDb, O_RDWR | O_CREAT, 0);
    EXPECT_NE(db->pDb, nullptr);
    return db;
}

// The share only borrows both strings: they must outlive it, and it must not go to VEMOShareFree.
// The casts are there because the fields are not const.
VEMOSHARE Template(const char *name, const char *path)
{
    VEMOSHARE t{};
    t.szName = const_cast<char *>(name);
    t.szPath = const_cast<char *>(path);
    t.fType = 1;
    t.fBrowseable = 1;
    t.lenEncKey = 32;
    return t;
}

}  // namespace

TEST(ShareDbRecord, SetGetInAnyCaseAndDelete)
{
    VEMO_SHARE_DB *db = OpenDb();
    // The two bytes are a small a with diaeresis in UTF-8, and c3 84 is its capital. Folding only
    // ASCII letters would give the two spellings different keys.
    VEMOSHARE t = Template("Daten\xc3\xa4", "/volume1/daten");
    t.szRWList = const_cast<char *>("admin");
    ASSERT_EQ(VEMOShareDBSet(db, nullptr, &t), 0);
    VEMOSHARE *p = nullptr;
    for (const char *name : {"Daten\xc3\xa4", "DATEN\xc3\x84", "daten\xc3\xa4"}) {
        ASSERT_EQ(VEMOShareDBGet(db, name, &p), 0) << name;
        EXPECT_STREQ(p->szName, "Daten\xc3\xa4");
        EXPECT_STREQ(p->szRWList, "admin");
        EXPECT_STREQ(p->szPath, "/volume1/daten");
    }
    // A case variant is the same share.
    VEMOSHARE v = Template("DATEN\xc3\x84", "/volume1/other");
    VLIBCErrorStateSetCode(0);
    // A null old name means a new share, so a key already taken is an error. With an old name, as
    // in the next call, the record is moved to its new name and the old key goes.
    EXPECT_EQ(VEMOShareDBSet(db, nullptr, &v), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_EXISTS);
    // Renamed in place.
    VEMOSHARE r = Template("music", "/volume1/daten");
    ASSERT_EQ(VEMOShareDBSet(db, "daten\xc3\xa4", &r), 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOShareDBGet(db, "Daten\xc3\xa4", &p), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_NOT_FOUND);
    ASSERT_EQ(VEMOShareDBGet(db, "MUSIC", &p), 0);
    EXPECT_STREQ(p->szName, "music");
    EXPECT_EQ(VEMOShareDBDelete(db, "Music"), 0);
    EXPECT_EQ(VEMOShareDBDelete(db, "Music"), -1);
    // Deleting an absent share gives VLIBERR_NOT_FOUND, whereas reading one gives
    // VLIBERR_SHARE_NOT_FOUND.
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_FOUND);
    // A record the allocator refuses is not stored.
    VEMOSHARE bad = Template("x", "/v");
    // Written to smb.conf, the text after the line break would read as a section header of its
    // own.
    bad.szComment = const_cast<char *>("a\n[global]");
    EXPECT_EQ(VEMOShareDBSet(db, nullptr, &bad), -1);
    EXPECT_EQ(VEMOShareDBGet(db, "x", &p), -1);
    VEMOShareFree(p);
    VEMOShareDBClose(db);
}

TEST(ShareDbRecord, CheckExistsCopiesTheStoredName)
{
    VEMO_SHARE_DB *db = OpenDb();
    VEMOSHARE t = Template("Photo", "/volume1/photo");
    ASSERT_EQ(VEMOShareDBSet(db, nullptr, &t), 0);
    char name[16] = "junk";
    // The name's length leaves out the closing NUL, but the buffer size must leave room for it.
    EXPECT_EQ(VEMOShareDBCheckExists(db, "PHOTO", 5, name, sizeof name), 1);
    EXPECT_STREQ(name, "Photo");
    EXPECT_EQ(VEMOShareDBCheckExists(db, "PHOTO", 5, nullptr, 0), 1);
    char small[5] = "junk";
    // Photo needs six bytes with its NUL and the buffer has five. The answer is 0 although the
    // share exists, and the buffer is emptied rather than filled with a cut name.
    EXPECT_EQ(VEMOShareDBCheckExists(db, "PHOTO", 5, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    VLIBCErrorStateSetCode(0);
    // A stored name must match in full: PHOT is a prefix of PHOTO and still counts as absent.
    EXPECT_EQ(VEMOShareDBCheckExists(db, "PHOT", 4, name, sizeof name), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_NOT_FOUND);
    // A damaged value (stored here directly) cannot be read, and is not
    // taken for a share that is not there (only an absent key is).
    const char junk[] = "\0\0\0\0\x40\0\0\0";
    ASSERT_EQ(VLIBCBdbSet(db->pDb, "BROKEN", 7, junk, 8), 0);
    EXPECT_EQ(VEMOShareDBCheckExists(db, "BROKEN", 6, name, sizeof name), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_DATA);
    VEMOSHARE *p = nullptr;
    EXPECT_EQ(VEMOShareDBGet(db, "broken", &p), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_DATA);
    VEMOShareDBClose(db);
}

TEST(ShareDbRecord, CursorReadsSharesInKeyOrderSkippingOthers)
{
    VEMO_SHARE_DB *db = OpenDb();
    for (const char *name : {"beta", "Alpha", "gamma"}) {
        std::string path = std::string("/volume1/") + name;
        VEMOSHARE t = Template(name, path.c_str());
        ASSERT_EQ(VEMOShareDBSet(db, nullptr, &t), 0);
    }
    // A bookkeeping record, which the walk has to pass over without returning it or stopping.
    ASSERT_EQ(VLIBCBdbConfSyncTimeSet(db->pDb, 12345), 0);
    const char junk[] = "short";
    // In key order BROKEN falls after BETA and before GAMMA, so the walk meets it with two shares
    // read and one to come.
    ASSERT_EQ(VLIBCBdbSet(db->pDb, "BROKEN", 7, junk, 5), 0);
    VEMOShareDBClose(db);
    // A fresh handle starts at the first record, so no cursor type needs to be set before the
    // loop.
    db = OpenDb();
    std::vector<std::string> names;
    VEMOSHARE *p = nullptr;
    while (VEMOShareDBCursorGet(db, &p) == 0) names.push_back(p->szName);
    // A record that cannot be read stops the walk (its walkers rebuild the
    // share database and walk again) rather than leaving a share out.
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_DATA);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta"}));
    while (VEMOShareDBCursorGet(db, &p) == 0) names.push_back(p->szName);
    // The failed read had already moved the cursor past BROKEN, so the second loop picks up gamma
    // and then meets the true end, which has its own code.
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_DB_END);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    VEMOShareFree(p);
    VEMOShareDBClose(db);
}

// 1 is a reserved section in any case of letters, 0 an ordinary name and -1 a null one. Names
// match whole, so homes and printer are ordinary.
TEST(ShareDbRecord, SectionType)
{
    for (const char *s : {"global", "GLOBAL", "Home", "printers"}) EXPECT_EQ(VEMOShareSectionTypeGet(s), 1) << s;
    for (const char *s : {"homes", "printer", "data", ""}) EXPECT_EQ(VEMOShareSectionTypeGet(s), 0) << s;
    EXPECT_EQ(VEMOShareSectionTypeGet(nullptr), -1);
}

// A share matches its own folder and what lies below it, so the character after the share's path
// must be a slash or the end. That keeps /volume1/photo2 away from photo, and a parent such as
// /volume2 finds nothing.
TEST(ShareDbRecord, SearchByPathAtFolderBoundaries)
{
    VEMO_SHARE_DB *db = OpenDb();
    for (auto [name, path] :
         {std::pair{"photo", "/volume1/photo"}, std::pair{"video", "/volume1/photo2"}, std::pair{"b", "/volume2/b"}}) {
        VEMOSHARE t = Template(name, path);
        ASSERT_EQ(VEMOShareDBSet(db, nullptr, &t), 0);
    }
    struct Case {
        const char *path;
        const char *share;
    } cases[] = {{"/volume1/photo", "photo"},    {"/volume1/photo/2020", "photo"}, {"/volume1/photo2", "video"},
                 {"/volume1/photo2/x", "video"}, {"/volume1/phot", nullptr},       {"/volume2", nullptr},
                 {"/volume2/b/c/d", "b"}};
    VEMOSHARE *p = nullptr;
    for (const Case &c : cases) {
        VLIBCErrorStateSetCode(0);
        int ret = VEMOShareDBGetByAttrStr(db, c.path, VEMO_SHARE_ATTR_PATH, &p);
        if (c.share) {
            ASSERT_EQ(ret, 0) << c.path;
            EXPECT_STREQ(p->szName, c.share) << c.path;
        } else {
            EXPECT_EQ(ret, -1) << c.path;
            EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_NOT_FOUND) << c.path;
        }
    }
    // The path would match, so the refusal comes from the attribute number alone.
    EXPECT_EQ(VEMOShareDBGetByAttrStr(db, "/volume1/photo", 2, &p), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VEMOShareFree(p);
    VEMOShareDBClose(db);
}
