// smb.conf and the share database: the dump's exact lines, what testparm
// makes of them, and the reader that turns share sections back into
// records.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shares_fixture.h"
#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace shares_test;

// Follows share records round their cycle: into the database, out to smb.conf by a dump, through
// testparm, and back into records by the section reader. Rec, AddReserved and GoldenRecords supply
// the input, kGolden holds the exact text expected, and FromPairs calls the reader alone with
// chosen keys. WriteAccounts comes first in the tests because the reader checks user lists against
// the accounts. The initializer here registers the shared environment before main runs.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// A path of its own keeps this database apart from VEMO_SHARE_DB_PATH, which the read-back step
// deletes to force a rebuild.
const char *kTestDb = "/tmp/share_conf_test.db";

// An empty database of its own (built from an empty smb.conf).
VEMO_SHARE_DB *EmptyDb()
{
    WriteSmbConf("");
    VEMO_SHARE_DB *db = nullptr;
    EXPECT_EQ(ShareDBOpenPath(&db, kTestDb), 1);
    return db;
}

// The record borrows its strings, and const_cast merely fits the field types, so nothing may write
// to or free them. Lists that are not set stay null. 32 is also the key length that the reader
// gives a section without lenEncKey, so plain shares compare equal after a round trip.
VEMOSHARE Rec(const char *name, const char *path, int fType, int status)
{
    VEMOSHARE t{};
    t.szName = const_cast<char *>(name);
    t.szPath = const_cast<char *>(path);
    t.fType = fType;
    t.fBrowseable = 1;
    t.status = status;
    t.lenEncKey = 32;
    return t;
}

// The first line is the section's name: it becomes the database key and also the first item of the
// stored list.
void AddReserved(VEMO_SHARE_DB *db, const std::vector<const char *> &lines)
{
    SzList *list = VLIBCSzListAlloc(512);
    for (const char *line : lines) VLIBCSzListPush(&list, line);
    ASSERT_EQ(VLIBCListDBSet(db->pDb, lines[0], list), 0);
    VLIBCSzListFree(list);
}

// The database of the golden file: reserved sections, a plain, a
// forbidden, a locked and an unlocked encrypted share.
std::vector<VEMOSHARE> GoldenRecords()
{
    VEMOSHARE pub =
        Rec("Public", "/volume1/public", VEMO_SHARE_FTYPE_RW,
            VEMO_SHARE_STATUS_FILEINDEX | VEMO_SHARE_STATUS_RECYCLE_BIN | VEMO_SHARE_STATUS_HIDE_UNREADABLE);
    pub.szComment = const_cast<char *>("Everyone's \"files\"");
    pub.szRWList = const_cast<char *>("alice");
    pub.ftpFlags = VEMO_SHARE_FTP_NO_MODIFY;
    VEMOSHARE closed = Rec("closed", "/volume1/closed", VEMO_SHARE_FTYPE_NONE, VEMO_SHARE_STATUS_FORBIDDEN);
    closed.szNoAccessList = const_cast<char *>("carol");
    // With 0x3 and the browse flag of 1 from Rec, the dump must say encryption=show and yet
    // browseable=no. The flag therefore travels in the encryption value: show brings back 1, no
    // brings back 0.
    VEMOSHARE vault = Rec("vault", "/volume2/@vault@", VEMO_SHARE_FTYPE_NONE, 0x3);
    vault.szROList = const_cast<char *>("@staff");
    // 0x2 with the browse flag cleared below becomes encryption=hide. The admin-only bit is set
    // without the recycle bin itself, which shows that the two keys are written independently.
    VEMOSHARE diary = Rec("diary", "/volume2/diary", VEMO_SHARE_FTYPE_RO,
                          0x2 | VEMO_SHARE_STATUS_AUTODECRYPT | VEMO_SHARE_STATUS_RECYCLE_BIN_ADMIN |
                              VEMO_SHARE_STATUS_MEDIAINDEX | VEMO_SHARE_STATUS_EDIT_ACL);
    diary.fBrowseable = 0;
    diary.lenEncKey = 16;
    diary.ftpFlags = VEMO_SHARE_FTP_NO_LIST | VEMO_SHARE_FTP_NO_DOWNLOAD;
    return {pub, closed, vault, diary};
}

// Reserved sections lead, then the shares sorted without regard to case: Public falls between
// diary and vault, where byte order would put it first. User lists are framed by nobody at both
// ends, and valid users joins the read and write lists. The access type becomes a pair of keys:
// guest ok and writeable are yes/yes for RW, yes/no for RO and no/no for NONE. The encryption keys
// appear just in the encrypted shares, and autodecrypt just where it is set.
const char *const kGolden =
    "[global]\n"
    "\tworkgroup = WG\n"
    "\tserver string = box\n"
    "[printers]\n"
    "\tpath = /var/spool/samba\n"
    "\tprintable = yes\n"
    "[closed]\n"
    "\tforbidden=nobody,carol,nobody\n"
    "\tinvalid users=nobody,@users,nobody\n"
    "\tvalid users=nobody,nobody\n"
    "\tcomment=\"\"\n"
    "\tpath=/volume1/closed\n"
    "\tguest ok=no\n"
    "\tbrowseable=yes\n"
    "\tfileindex=no\n"
    "\tmediaindex=no\n"
    "\tedit vemoacl=no\n"
    "\tenable recycle bin=no\n"
    "\trecycle bin admin only=no\n"
    "\thide unreadable=no\n"
    "\tftp disable list=no\n"
    "\tftp disable modify=no\n"
    "\tftp disable download=no\n"
    "\tread list=nobody,nobody\n"
    "\twrite list=nobody,nobody\n"
    "\twriteable=no\n"
    "[diary]\n"
    "\tinvalid users=nobody,nobody\n"
    "\tvalid users=nobody,nobody\n"
    "\tcomment=\"\"\n"
    "\tpath=/volume2/diary\n"
    "\tguest ok=yes\n"
    "\tbrowseable=no\n"
    "\tencryption=hide\n"
    "\tautodecrypt=yes\n"
    "\tlenEncKey=16\n"
    "\tfileindex=no\n"
    "\tmediaindex=yes\n"
    "\tedit vemoacl=yes\n"
    "\tenable recycle bin=no\n"
    "\trecycle bin admin only=yes\n"
    "\thide unreadable=no\n"
    "\tftp disable list=yes\n"
    "\tftp disable modify=no\n"
    "\tftp disable download=yes\n"
    "\tread list=nobody,nobody\n"
    "\twrite list=nobody,nobody\n"
    "\twriteable=no\n"
    "[Public]\n"
    "\tinvalid users=nobody,nobody\n"
    "\tvalid users=nobody,alice,nobody\n"
    "\tcomment=\"Everyone's 'files'\"\n"
    "\tpath=/volume1/public\n"
    "\tguest ok=yes\n"
    "\tbrowseable=yes\n"
    "\tfileindex=yes\n"
    "\tmediaindex=no\n"
    "\tedit vemoacl=no\n"
    "\tenable recycle bin=yes\n"
    "\trecycle bin admin only=no\n"
    "\thide unreadable=yes\n"
    "\tftp disable list=no\n"
    "\tftp disable modify=yes\n"
    "\tftp disable download=no\n"
    "\tread list=nobody,nobody\n"
    "\twrite list=nobody,alice,nobody\n"
    "\twriteable=yes\n"
    "[vault]\n"
    "\tinvalid users=nobody,nobody\n"
    "\tvalid users=nobody,@staff,nobody\n"
    "\tcomment=\"\"\n"
    "\tpath=/volume2/@vault@\n"
    "\tguest ok=no\n"
    "\tbrowseable=no\n"
    "\tencryption=show\n"
    "\tlenEncKey=32\n"
    "\tfileindex=no\n"
    "\tmediaindex=no\n"
    "\tedit vemoacl=no\n"
    "\tenable recycle bin=no\n"
    "\trecycle bin admin only=no\n"
    "\thide unreadable=no\n"
    "\tftp disable list=no\n"
    "\tftp disable modify=no\n"
    "\tftp disable download=no\n"
    "\tread list=nobody,@staff,nobody\n"
    "\twrite list=nobody,nobody\n"
    "\twriteable=no\n";

std::string Shell(const std::string &cmd, int *status) { return vemo::test::ShellOutput(cmd, status); }

// A set ignores order and repeats, so a test that cares about repeats must also check the length.
// An empty string gives an empty set; null must not be passed, which is why callers put "" in its
// place.
std::set<std::string> Items(const char *list)
{
    std::set<std::string> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) out.insert(item);
    return out;
}

// The hash is freed here, while a returned record belongs to the caller, who passes it to
// VEMOShareFree. A refused section gives null.
VEMOSHARE *FromPairs(const char *name, const std::vector<std::pair<const char *, const char *>> &pairs)
{
    SzHash *h = VLIBCSzHashAlloc(1024);
    for (auto [k, v] : pairs) VLIBCSzHashSetValue(&h, k, v);
    VEMOSHARE *p = ShareAllocFromConf(name, h);
    VLIBCSzHashFree(h);
    return p;
}

}  // namespace

TEST(ShareConf, GoldenDumpTestparmAndReadBack)
{
    WriteAccounts();
    VEMO_SHARE_DB *db = EmptyDb();
    ASSERT_NE(db, nullptr);
    // Added before global on purpose: the golden text has global first, so the order of insertion
    // cannot be what the dump follows.
    AddReserved(db, {"printers", "path = /var/spool/samba", "printable = yes"});
    AddReserved(db, {"global", "workgroup = WG", "server string = box"});
    std::vector<VEMOSHARE> records = GoldenRecords();
    for (const VEMOSHARE &r : records) ASSERT_EQ(VEMOShareDBSet(db, nullptr, &r), 0) << r.szName;
    // An old file with an unusual mode has to exist, or the mode check below would have nothing to
    // preserve.
    WriteFile(VEMO_SHARE_SMB_CONF, "old\n", 0640);
    ASSERT_EQ(VEMOShareDBDump(db), 0);
    EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF), kGolden);
    struct stat st;
    ASSERT_EQ(stat(VEMO_SHARE_SMB_CONF, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's mode
    int sync = 0;
    ASSERT_EQ(VLIBCBdbConfSyncTimeGet(db->pDb, &sync), 0);
    // The stored time must equal the new file's own, so that the next open takes the database as
    // current. A needless rebuild from smb.conf would lose the forbidden flag, which the reader
    // does not restore.
    EXPECT_EQ(sync, static_cast<int>(st.st_mtime));
    EXPECT_EQ(VLIBCBdbIsNeedToRebuild(db->pDb, static_cast<int>(st.st_mtime)), 0);
    // Both sides are true for smb.conf and false for unrelated names; a leftover such as
    // smb.conf.tmp makes them differ.
    for (const std::string &name : ListDir("/usr/vemo/etc"))
        EXPECT_EQ(name.rfind("smb.conf", 0) == 0, name == "smb.conf");
    VEMOShareDBClose(db);

    // testparm accepts it, knows every key but the system's own, and sees
    // the same sections with the same paths.
    int status = -1;
    // The order of the redirections matters: stderr is first tied to the captured pipe, then
    // stdout alone is sent to the file. The other way round, both would land in the file and err
    // would be empty.
    std::string err = Shell(std::string("testparm -s ") + VEMO_SHARE_SMB_CONF + " 2>&1 >/tmp/testparm.out", &status);
    EXPECT_EQ(status, 0) << err;
    std::set<std::string> unknown;
    std::istringstream lines(err);
    std::string line;
    const std::string mark = "Unknown parameter encountered: \"";
    // The name is what lies between the mark, which ends in a double quote, and the closing quote,
    // hence the extra 1 taken off the length.
    while (std::getline(lines, line))
        if (line.rfind(mark, 0) == 0) unknown.insert(line.substr(mark.size(), line.size() - mark.size() - 1));
    // Comparing the whole set means that a misspelt Samba key would show up as one unknown name
    // too many. "hide unreadable" is absent because Samba knows it.
    EXPECT_EQ(unknown,
              (std::set<std::string>{"forbidden", "encryption", "autodecrypt", "lenEncKey", "fileindex", "mediaindex",
                                     "edit vemoacl", "enable recycle bin", "recycle bin admin only", "ftp disable list",
                                     "ftp disable modify", "ftp disable download"}));
    std::string dump = ReadFile("/tmp/testparm.out").value_or("");
    for (const char *want :
         {"[global]", "[printers]", "[closed]", "\tpath = /volume1/closed", "[diary]", "\tpath = /volume2/diary",
          "[Public]", "\tpath = /volume1/public", "[vault]", "\tpath = /volume2/@vault@"})
        EXPECT_NE(dump.find(want), std::string::npos) << want << "\n" << dump;

    // Read back through a rebuild: the same records (the forbidden form is
    // not read back, a double quote of a comment became a single one).
    unlink(VEMO_SHARE_DB_PATH);
    for (VEMOSHARE &want : records) {
        VEMOSHARE *got = nullptr;
        ASSERT_EQ(VEMOShareGet(want.szName, &got), 0) << want.szName;
        EXPECT_STREQ(got->szName, want.szName);
        EXPECT_STREQ(got->szPath, want.szPath);
        if (want.szComment) {
            EXPECT_STREQ(got->szComment, "Everyone's 'files'");
        }
        // The reader gives "" where the original list was null. For closed this expects carol, a
        // name the dump wrote under forbidden alone; the invalid users of that section hold
        // @users.
        EXPECT_EQ(Items(got->szNoAccessList), Items(want.szNoAccessList ? want.szNoAccessList : ""));
        EXPECT_EQ(Items(got->szRWList), Items(want.szRWList ? want.szRWList : ""));
        EXPECT_EQ(Items(got->szROList), Items(want.szROList ? want.szROList : ""));
        EXPECT_EQ(got->fType, want.fType) << want.szName;
        EXPECT_EQ(got->fBrowseable, want.fBrowseable) << want.szName;
        EXPECT_EQ(got->ftpFlags, want.ftpFlags) << want.szName;
        EXPECT_EQ(got->status, want.status & ~VEMO_SHARE_STATUS_FORBIDDEN) << want.szName;
        // The dump writes lenEncKey for encrypted shares alone, so for Public and closed the 32 is
        // the reader's default.
        EXPECT_EQ(got->lenEncKey, want.lenEncKey) << want.szName;
        VEMOShareFree(got);
    }
}

// An smb.conf that an editor saved with a UTF-8 byte-order mark: [global]
// is still its first section, as testparm reads it, and the next dump
// writes it back with its settings.
TEST(ShareConf, AByteOrderMarkBeforeGlobalLosesNothing)
{
    WriteAccounts();
    // The three escaped bytes are the mark; the last escape ends at the bracket because that is no
    // hex digit.
    WriteSmbConf("\xEF\xBB\xBF[global]\n\tworkgroup = WG\n\tserver string = box\n" +
                 Section("alpha", "/volume1/alpha"));
    auto testparm = [] {
        int status = -1;
        std::string out = Shell(std::string("testparm -s ") + VEMO_SHARE_SMB_CONF + " 2>/dev/null", &status);
        EXPECT_EQ(status, 0);
        return out;
    };
    // This pins down testparm's own reading before the database touches the file, so that the
    // comparison after the dump has a known start.
    for (const char *want : {"\tworkgroup = WG\n", "\tserver string = box\n", "[alpha]\n"})
        ASSERT_NE(testparm().find(want), std::string::npos) << want;

    // The dump writes from the database, so a setting that was lost while smb.conf was read in
    // would be missing from the new file.
    VEMO_SHARE_DB *db = VEMOShareDBOpen();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(VEMOShareDBDump(db), 0);
    VEMOShareDBClose(db);
    std::string conf = ReadFile(VEMO_SHARE_SMB_CONF).value_or("");
    // rfind with position 0 tests for a prefix, so this also shows that the mark is not written
    // back.
    EXPECT_EQ(conf.rfind("[global]\n\tworkgroup = WG\n\tserver string = box\n[alpha]\n", 0), 0u) << conf;
    std::string parsed = testparm();
    for (const char *want : {"\tworkgroup = WG\n", "\tserver string = box\n", "[alpha]\n", "\tpath = /volume1/alpha\n"})
        EXPECT_NE(parsed.find(want), std::string::npos) << want << "\n" << parsed;
}

TEST(ShareConf, DumpMergesListsAndWritesNothingOnFailure)
{
    WriteAccounts();
    VEMO_SHARE_DB *db = EmptyDb();
    ASSERT_NE(db, nullptr);
    // Only bookkeeping records: an empty file.
    ASSERT_EQ(VEMOShareDBDump(db), 0);
    EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF), "");

    // b is in both lists, so valid users must hold it once.
    VEMOSHARE r = Rec("mixed", "/volume1/mixed", VEMO_SHARE_FTYPE_NONE, 0);
    r.szROList = const_cast<char *>("a,b");
    r.szRWList = const_cast<char *>("b,c");
    ASSERT_EQ(VEMOShareDBSet(db, nullptr, &r), 0);
    ASSERT_EQ(VEMOShareDBDump(db), 0);
    std::string text = ReadFile(VEMO_SHARE_SMB_CONF).value_or("");
    size_t at = text.find("\tvalid users=nobody,");
    ASSERT_NE(at, std::string::npos);
    // 20 is the length of the text searched for: a tab, 12 characters of "valid users=" and 7 of
    // "nobody,". What remains up to the line end should be the three names and the closing nobody.
    std::string valid = text.substr(at + 20, text.find('\n', at) - at - 20);
    ASSERT_GE(valid.size(), 7u);
    EXPECT_EQ(valid.substr(valid.size() - 7), ",nobody");
    EXPECT_EQ(Items(valid.substr(0, valid.size() - 7).c_str()), (std::set<std::string>{"a", "b", "c"}));
    // The set above would hide a repeated b. "a,b,c,nobody" has 12 characters, while a list with b
    // twice would have 14; the order of the names is left open.
    EXPECT_EQ(valid.size(), std::string("a,b,c,nobody").size());

    // A value that does not unpack fails the dump: smb.conf and the sync
    // time stay, no temporary is left. The record is stored past the share
    // writers, so only a process that reads every record sees it: the dump
    // runs in one of its own.
    int syncBefore = 0;
    ASSERT_EQ(VLIBCBdbConfSyncTimeGet(db->pDb, &syncBefore), 0);
    // The key length of 7 counts the six letters and the terminating null.
    ASSERT_EQ(VLIBCBdbSet(db->pDb, "BROKEN", 7, "junk", 4), 0);
    // With the file's time moved, a sync time wrongly taken from it after the failure would differ
    // from syncBefore.
    Touch(VEMO_SHARE_SMB_CONF, -100);
    // The expected -1 is turned into 0 because an exit status cannot carry a negative number.
    EXPECT_EQ(RunInChild([db] { return VEMOShareDBDump(db) == -1 ? 0 : 1; }), 0);
    EXPECT_EQ(ReadFile(VEMO_SHARE_SMB_CONF), text);
    int syncAfter = 0;
    ASSERT_EQ(VLIBCBdbConfSyncTimeGet(db->pDb, &syncAfter), 0);
    EXPECT_EQ(syncAfter, syncBefore);
    for (const std::string &name : ListDir("/usr/vemo/etc"))
        EXPECT_EQ(name.rfind("smb.conf", 0) == 0, name == "smb.conf");
    EXPECT_EQ(VEMOShareDBDump(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VEMOShareDBClose(db);
}

TEST(ShareConf, ReaderRules)
{
    WriteAccounts();
    SyslogCapture log;
    // User lists normalised; "@users" as a whole item fixes the access type.
    VEMOSHARE *p = FromPairs("data", {{"path", "/volume1/data"},
                                      {"invalid users", "nobody,Carol,ghost,nobody"},
                                      {"write list", "nobody,@users,nobody"},
                                      {"read list", "BOB,bob"},
                                      {"guest ok", "yes"},
                                      {"writeable", "no"}});
    ASSERT_NE(p, nullptr);
    // The nobody fillers and ghost drop out, and Carol takes the lower-case form. In the read list
    // BOB and bob become one entry.
    EXPECT_STREQ(p->szNoAccessList, "carol");
    EXPECT_STREQ(p->szRWList, "@users");
    EXPECT_STREQ(p->szROList, "bob");
    // guest ok=yes with writeable=no would mean read-only; @users in the write list overrides the
    // pair and makes it read-write.
    EXPECT_EQ(p->fType, VEMO_SHARE_FTYPE_RW);
    // Neither browseable nor lenEncKey was given, so this and the next line fix their defaults.
    EXPECT_EQ(p->fBrowseable, 1);
    EXPECT_EQ(p->lenEncKey, 32);
    VEMOShareFree(p);

    // A domain name counts only on a box in a domain.
    p = FromPairs("data", {{"path", "/volume1/data"}, {"read list", "DOM\\alice,bob"}});
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->szROList, "bob");
    VEMOShareFree(p);

    // "@users2" is another group; the keys decide then.
    p = FromPairs("data",
                  {{"path", "/volume1/data"}, {"read list", "@users2"}, {"guest ok", "no"}, {"writeable", "no"}});
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->szROList, "@users2");
    // Had @users matched as a mere prefix, the read list would have decided the type instead of
    // the no/no pair.
    EXPECT_EQ(p->fType, VEMO_SHARE_FTYPE_NONE);
    VEMOShareFree(p);

    // An unknown pair of access keys: read-only, logged.
    p = FromPairs("data", {{"path", "/volume1/data"}, {"guest ok", "no"}, {"writeable", "yes"}, {"browseable", "no"}});
    ASSERT_NE(p, nullptr);
    // Writeable without guest access is the one combination of the two keys that the dump has no
    // access type for, so the reader falls back to the type that does not grant writing.
    EXPECT_EQ(p->fType, VEMO_SHARE_FTYPE_RO);
    EXPECT_EQ(p->fBrowseable, 0);
    EXPECT_TRUE(log.Contains("unknown error!! guest ok = no, writeable = yes"));
    VEMOShareFree(p);

    // Encryption values and their browse flags; other values change nothing.
    struct Case {
        // The browse flag has to come from the encryption value, since the dump prints
        // browseable=no for a locked share whatever its flag was. So show gives 0x3 and 1, while
        // no gives the same status and 0.
        const char *value;
        int status, browseable;
    } cases[] = {{"yes", 0x2, 1}, {"hide", 0x2, 0}, {"show", 0x3, 1}, {"no", 0x3, 0}, {"maybe", 0, 1}};
    for (const Case &c : cases) {
        p = FromPairs("secret", {{"path", "/volume1/secret"},
                                 {"encryption", c.value},
                                 {"autodecrypt", "yes"},
                                 {"lenEncKey", "16"},
                                 {"fileindex", "Yes"}});
        ASSERT_NE(p, nullptr) << c.value;
        // Equality also covers what must not be set: fileindex=Yes, with its capital, adds no bit.
        // autodecrypt is kept even for "maybe", where it is the whole status.
        EXPECT_EQ(p->status, c.status | VEMO_SHARE_STATUS_AUTODECRYPT) << c.value;
        EXPECT_EQ(p->fBrowseable, c.browseable) << c.value;
        EXPECT_EQ(p->lenEncKey, 16) << c.value;
        VEMOShareFree(p);
    }

    // Refusals: no pairs, no path, a bad name.
    VLIBCErrorStateSetCode(0);
    // An empty hash is refused as a bad parameter, unlike the bad name below, which has a code of
    // its own.
    EXPECT_EQ(FromPairs("x", {}), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(FromPairs("x", {{"comment", "c"}}), nullptr);
    EXPECT_EQ(FromPairs("a/b", {{"path", "/volume1/x"}}), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_SHARE_NAME);
}

TEST(ShareConf, ARefusedListThatCannotBeCheckedStaysAsWritten)
{
    WriteAccounts();
    // 600 characters make a name that cannot be looked up, which is different from one that is
    // looked up and not found.
    const std::string longName(600, 'z');
    const std::string refused = "nobody, carol ,," + longName + ",Nobody";
    const std::string granted = "alice," + longName;
    VEMOSHARE *p = FromPairs("data", {{"path", "/volume1/data"},
                                      {"invalid users", refused.c_str()},
                                      {"write list", granted.c_str()},
                                      {"guest ok", "yes"},
                                      {"writeable", "yes"}});
    ASSERT_NE(p, nullptr);
    // Blanks, empty items and nobody in either case are dropped, but the long name stays: leaving
    // it out of a refusal list could let in someone who was shut out.
    EXPECT_EQ(std::string(p->szNoAccessList), "carol," + longName);
    // The write list goes the other way: one name that cannot be checked empties it, alice
    // included, so an error takes access away and does not add any.
    EXPECT_STREQ(p->szRWList, "");
    VEMOShareFree(p);

    // The caches cannot be opened: no record.
    DropAccountCaches();
    // The accounts are written again so that the user file removed next is the single thing
    // missing.
    WriteAccounts();
    unlink("/etc/vemouser.conf");
    VLIBCErrorStateSetCode(0);
    // No user list is given, and the call still fails, so the caches are opened before it is known
    // whether a name needs them.
    EXPECT_EQ(FromPairs("data", {{"path", "/volume1/data"}}), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
}
