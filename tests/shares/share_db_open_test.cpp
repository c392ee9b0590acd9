// The share database file: built from smb.conf when missing, small, unsafe
// or stale, replaced atomically, reopened by other holders on its
// deprecated mark; what a build keeps and leaves out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "shares_fixture.h"
#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace shares_test;

// Opens the share database over an smb.conf that the test has just written, and judges the result
// by the shares listed, the file's inode, mode and type, and the error code. BaseFixture lays down
// the accounts and one share, OpenAndList opens the database, which is the moment a rebuild can
// happen, and Names walks the open handle. The paths are fixed and the steps of a test build on
// what the last one left on disk, so their order matters. An unchanged inode means the file was
// opened as it was, a new one that it was replaced.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

const std::string kDb = VEMO_SHARE_DB_PATH;

// Lists the stored names in cursor order. One record is handed to each call and freed once after
// the loop. The loop ends on any failure, so a record that cannot be read looks like the end of
// the list here.
std::vector<std::string> Names(VEMO_SHARE_DB *db)
{
    std::vector<std::string> names;
    VEMOSHARE *p = nullptr;
    // The cursor keeps its place in the handle between calls, so without this a second listing
    // would go on from where the last one stopped.
    VLIBCBdbCursorSetType(db->pDb, BDB_CURSOR_FIRST);
    while (VEMOShareDBCursorGet(db, &p) == 0) names.push_back(p->szName);
    VEMOShareFree(p);
    return names;
}

// An empty result can mean a failed open or a database without shares; the expectation on the
// handle tells the two apart.
std::vector<std::string> OpenAndList()
{
    VEMO_SHARE_DB *db = VEMOShareDBOpen();
    EXPECT_NE(db, nullptr);
    if (!db) return {};
    std::vector<std::string> names = Names(db);
    VEMOShareDBClose(db);
    return names;
}

// The accounts are needed as well as smb.conf: a build that cannot open the user cache fails
// instead of giving a database.
void BaseFixture()
{
    WriteAccounts();
    WriteSmbConf("[global]\n\tworkgroup=WG\n\n[alpha]\n\tpath=/volume1/alpha\n\tguest ok=yes\n\twriteable=yes\n");
}

}  // namespace

TEST(ShareDbOpen, BuildsAMissingDatabaseFromSmbConf)
{
    BaseFixture();
    // The file must be absent first, or the listing below could come from an older database and
    // prove nothing about the build.
    ASSERT_FALSE(Exists(kDb));
    EXPECT_EQ(OpenAndList(), std::vector<std::string>{"alpha"});
    struct stat st;
    ASSERT_EQ(lstat(kDb.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_GE(st.st_size, 8192);
    EXPECT_TRUE(DbVerifies(kDb));
    // Keys in the clear, values scrambled; the bookkeeping records are there.
    std::string dump = Dump(kDb);
    // A key is the name in upper case with its closing NUL, which the dump prints as \00, so alpha
    // appears as ALPHA\00.
    EXPECT_NE(dump.find(" ALPHA\\00"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" #GLOBAL\\00"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" #VEMO@SYNC@TIME"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" #VEMO@DEPRECATED"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("/volume1/alpha"), std::string::npos) << dump;
    // No rebuild file is left behind.
    for (const std::string &name : ListDir("/tmp")) EXPECT_EQ(name.find(".db.vemoshare.tmp"), std::string::npos);
}

TEST(ShareDbOpen, RebuildRules)
{
    BaseFixture();
    ASSERT_EQ(OpenAndList().size(), 1u);
    // The later steps compare with this number, since a rebuild puts a new file in place rather
    // than writing into the old one.
    ino_t built = Inode(kDb);

    // Current: opened as it is.
    OpenAndList();
    EXPECT_EQ(Inode(kDb), built);

    // smb.conf changed: rebuilt into a new file.
    WriteSmbConf("[alpha]\n\tpath=/volume1/alpha\n[beta]\n\tpath=/volume1/beta\n");
    Touch(VEMO_SHARE_SMB_CONF, 20);
    EXPECT_EQ(OpenAndList(), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_NE(Inode(kDb), built);
    EXPECT_TRUE(DbVerifies(kDb));

    // Cut below 8192 bytes: rebuilt, whatever its content.
    ASSERT_EQ(truncate(kDb.c_str(), 8191), 0);
    // 8191 is one byte under the limit, so this is the largest size that still forces a rebuild.
    // Both shares return because they are read from smb.conf, not from the remains of the file.
    EXPECT_EQ(OpenAndList(), (std::vector<std::string>{"alpha", "beta"}));
    struct stat st;
    ASSERT_EQ(stat(kDb.c_str(), &st), 0);
    EXPECT_GE(st.st_size, 8192);

    // A file others may write, or a link, is never read: rebuilt.
    ASSERT_EQ(chmod(kDb.c_str(), 0666), 0);
    // Taken after the chmod, which leaves the inode alone. A different number afterwards shows
    // that the file was replaced, not merely given its old mode back.
    ino_t open = Inode(kDb);
    EXPECT_EQ(OpenAndList().size(), 2u);
    EXPECT_NE(Inode(kDb), open);
    ASSERT_EQ(lstat(kDb.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // The link leads to an intact, current database, so only its being a link can cause the
    // rebuild. The lstat below would show the link itself if it were still there.
    ASSERT_EQ(rename(kDb.c_str(), "/tmp/elsewhere.db"), 0);
    ASSERT_EQ(symlink("/tmp/elsewhere.db", kDb.c_str()), 0);
    EXPECT_EQ(OpenAndList().size(), 2u);
    ASSERT_EQ(lstat(kDb.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // No smb.conf and no database: nothing to open.
    unlink(kDb.c_str());
    unlink(VEMO_SHARE_SMB_CONF);
    // Cleared first, so that the code checked below can only come from this open.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOShareDBOpen(), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
    EXPECT_FALSE(Exists(kDb));
}

// ShareDBOpenPath answers 1 when it had to build the file, 0 when it opened it as it was, and -1
// on failure. The link at the target path makes the difference visible: a build that wrote through
// it would destroy the text in /tmp/victim.
TEST(ShareDbOpen, ANewFileInTmpReplacesWhatHasItsNameNotFollowsIt)
{
    BaseFixture();
    WriteFile("/tmp/victim", "keep me");
    ASSERT_EQ(symlink("/tmp/victim", "/tmp/other.db"), 0);
    VEMO_SHARE_DB *db = nullptr;
    ASSERT_EQ(ShareDBOpenPath(&db, "/tmp/other.db"), 1);
    EXPECT_EQ(Names(db), std::vector<std::string>{"alpha"});
    VEMOShareDBClose(db);
    EXPECT_EQ(ReadFile("/tmp/victim"), "keep me");
    struct stat st;
    ASSERT_EQ(lstat("/tmp/other.db", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(DbVerifies("/tmp/other.db"));
    // Opened again as it is.
    db = nullptr;
    EXPECT_EQ(ShareDBOpenPath(&db, "/tmp/other.db"), 0);
    VEMOShareDBClose(db);
    EXPECT_EQ(ShareDBOpenPath(nullptr, "/tmp/other.db"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(ShareDbOpen, AnotherProcessesRebuildIsSeenThroughTheDeprecatedMark)
{
    BaseFixture();
    VEMO_SHARE_DB *held = VEMOShareDBOpen();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(Names(held), std::vector<std::string>{"alpha"});
    // 0 means the handle is still current, 1 that it was reopened on a new file. The call takes
    // the address of the handle.
    EXPECT_EQ(VEMOShareDBCheckAndRebuild(&held), 0);
    // This descriptor keeps the old file reachable once the child has put another one under the
    // same name.
    int raw = open(kDb.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);

    // The rebuild runs in another process, so the news can reach the held handle only through the
    // file system, not through shared memory. The child reports by its exit status, 0 for good.
    int status = RunInChild([] {
        WriteSmbConf("[gamma]\n\tpath=/volume2/gamma\n");
        Touch(VEMO_SHARE_SMB_CONF, 30);
        VEMO_SHARE_DB *db = VEMOShareDBOpen();
        int ok = db && Names(db) == std::vector<std::string>{"gamma"};
        VEMOShareDBClose(db);
        return ok ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The old file, still open here, carries the mark.
    ASSERT_EQ(
        system(("cat /proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(raw) + " > /tmp/old.db").c_str()), 0);
    close(raw);
    // The old file no longer has a name, and the library opens by path, hence the copy made
    // through /proc.
    BdbHandle *old = VLIBCBdbOpen("/tmp/old.db", O_RDONLY, 0);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(VLIBCBdbDeprecatedGet(old), 1);
    VLIBCBdbClose(old);
    // The check reopens the handle on the new file.
    EXPECT_EQ(VEMOShareDBCheckAndRebuild(&held), 1);
    EXPECT_EQ(Names(held), std::vector<std::string>{"gamma"});
    EXPECT_EQ(VLIBCBdbDeprecatedGet(held->pDb), 0);
    VEMOShareDBClose(held);
}

TEST(ShareDbOpen, BuildSkipsOnlyTheSectionsAtFault)
{
    WriteAccounts();
    WriteSmbConf(
        "; a comment before any section\n"
        "stray=line\n"
        "[Global]\n\tworkgroup = WG\n\t; kept as written\n\n"
        "[Data]\n\tpath=/volume1/data\n\t# a comment line\n\t; another\n\tcomment=first\n"
        "[DATA]\n\tpath=/volume1/other\n"
        "[broken]\n\tpath=/volume1/broken\n\tno equals sign here\n\tcomment=lost\n"
        "[relative]\n\tpath=volume1/rel\n"
        "[bad/name]\n\tpath=/volume1/bad\n"
        "[empty]\n"
        "[last]\n\tpath=/volume1/last\n\tpath=/volume1/last2\n");
    VEMO_SHARE_DB *db = VEMOShareDBOpen();
    ASSERT_NE(db, nullptr);
    // Of the rest, DATA is a case variant of Data, broken has a line without an equals sign,
    // relative has a path without a leading slash, bad/name has a slash in its name and empty has
    // no keys. None of them stops the build, as last, at the very end, is still stored.
    EXPECT_EQ(Names(db), (std::vector<std::string>{"Data", "last"}));
    VEMOSHARE *p = nullptr;
    ASSERT_EQ(VEMOShareDBGet(db, "data", &p), 0);
    EXPECT_STREQ(p->szPath, "/volume1/data");  // the first of the case variants
    EXPECT_STREQ(p->szComment, "first");
    ASSERT_EQ(VEMOShareDBGet(db, "last", &p), 0);
    EXPECT_STREQ(p->szPath, "/volume1/last2");  // a repeated key keeps its last value
    VEMOShareFree(p);
    // The reserved section: its name as written, then every body line trimmed.
    void *value = nullptr;
    size_t cb = 0;
    // The length counts the closing NUL: seven characters and one more make 8.
    ASSERT_EQ(VLIBCBdbGet(db->pDb, "#GLOBAL", 8, &value, &cb), 0);
    SzList *list = VLIBCListDBUnpack(value, cb);
    VLIBCBdbDataFree(value);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> items;
    for (int i = 0; i < list->nItem; ++i) items.push_back(VLIBCSzListGet(list, i));
    // The name keeps the case of smb.conf although the key is in upper case. The empty last item
    // is the blank line before [Data].
    EXPECT_EQ(items, (std::vector<std::string>{"Global", "workgroup = WG", "; kept as written", ""}));
    VLIBCSzListFree(list);
    VEMOShareDBClose(db);
}

TEST(ShareDbOpen, AnSmbConfWithoutSectionsHoldsOnlyTheBookkeeping)
{
    WriteAccounts();
    WriteSmbConf("# nothing here\n");
    VEMO_SHARE_DB *db = VEMOShareDBOpen();
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(Names(db).empty());
    struct stat st;
    ASSERT_EQ(stat(VEMO_SHARE_SMB_CONF, &st), 0);
    int sync = 0;
    ASSERT_EQ(VLIBCBdbConfSyncTimeGet(db->pDb, &sync), 0);
    // The database remembers the modification time of the smb.conf it was built from, in whole
    // seconds, even when there was no section to store.
    EXPECT_EQ(sync, static_cast<int>(st.st_mtime));
    VEMOShareDBClose(db);
}

TEST(ShareDbOpen, CachesThatCannotBeOpenedKeepTheOldDatabase)
{
    BaseFixture();
    ASSERT_EQ(OpenAndList(), std::vector<std::string>{"alpha"});
    ino_t built = Inode(kDb);
    // The user cache cannot be built any more.
    DropAccountCaches();
    WriteAccounts();
    // WriteAccounts has just put the account files back, so this one is the only one missing. With
    // the caches dropped there is nothing to fall back on for users.
    unlink("/etc/vemouser.conf");
    WriteSmbConf("[alpha]\n\tpath=/volume1/alpha\n[beta]\n\tpath=/volume1/beta\n");
    Touch(VEMO_SHARE_SMB_CONF, 20);
    VLIBCErrorStateSetCode(0);
    // The explicit rebuild reports the failure, while the open further down hides it behind the
    // old file. That file is stale by then, and beta missing from the list shows that it is the
    // old one.
    EXPECT_EQ(VEMOShareDBRebuild(), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
    EXPECT_EQ(Inode(kDb), built);
    // The open keeps the old database rather than one without shares.
    EXPECT_EQ(OpenAndList(), std::vector<std::string>{"alpha"});
    for (const std::string &name : ListDir("/tmp")) EXPECT_EQ(name.find(".db.vemoshare.tmp"), std::string::npos);

    // Without any database the open fails.
    unlink(kDb.c_str());
    EXPECT_EQ(VEMOShareDBOpen(), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
}

// The last argument is the kind of section: 1 takes its content from the list, 0 from the hash,
// and other values give VLIBERR_SECTION. Either kind is refused while its container is empty; once
// the hash has a path, the call for x succeeds.
TEST(ShareDbOpen, SetOneChecksItsSectionKind)
{
    WriteAccounts();
    WriteSmbConf("");
    VEMO_SHARE_DB *db = VEMOShareDBOpen();
    ASSERT_NE(db, nullptr);
    SzList *list = VLIBCSzListAlloc(512);
    SzHash *hash = VLIBCSzHashAlloc(1024);
    EXPECT_EQ(ShareDBSetOne(db, list, hash, "home", 1), -1);  // empty
    EXPECT_EQ(ShareDBSetOne(db, list, hash, "x", 0), -1);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(ShareDBSetOne(db, list, hash, "x", 2), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SECTION);
    EXPECT_EQ(ShareDBSetOne(nullptr, list, hash, "x", 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VLIBCSzHashSetValue(&hash, "path", "/volume1/x");
    EXPECT_EQ(ShareDBSetOne(db, list, hash, "x", 0), 0);
    EXPECT_EQ(Names(db), std::vector<std::string>{"x"});
    VLIBCSzListFree(list);
    VLIBCSzHashFree(hash);
    VEMOShareDBClose(db);
}

// A section added to smb.conf right after a build, within the same second
// (or with the file's times put back), is found by the next lookup.
TEST(ShareDbOpen, ASectionAddedWithinTheSecondOfTheBuildIsFound)
{
    for (bool timesBack : {false, true}) {
        SCOPED_TRACE(timesBack ? "times put back" : "appended at once");
        unlink(kDb.c_str());
        BaseFixture();
        // Repeated because a single append might happen to cross into the next second and pass for
        // that reason. The sections pile up, from added0 to added9.
        for (int i = 0; i < 10; i++) {
            SCOPED_TRACE(i);
            // Brings the database up to date just before the append, so the new section is the
            // only thing it lacks.
            ASSERT_FALSE(OpenAndList().empty());
            struct stat before;
            ASSERT_EQ(stat(VEMO_SHARE_SMB_CONF, &before), 0);
            const std::string name = "added" + std::to_string(i);
            const std::string section = "\n" + Section(name, "/volume1/" + name);
            // Appending in place keeps the inode of smb.conf, so a changed inode cannot give the
            // addition away.
            const int fd = open(VEMO_SHARE_SMB_CONF, O_WRONLY | O_APPEND | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, section.data(), section.size()), static_cast<ssize_t>(section.size()));
            close(fd);
            if (timesBack) {
                // With the modification time back to the nanosecond, it no longer shows the
                // change; the size and the inode change time still differ.
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(utimensat(AT_FDCWD, VEMO_SHARE_SMB_CONF, times, 0), 0);
            }
            VEMOSHARE *share = nullptr;
            ASSERT_EQ(VEMOShareGet(name.c_str(), &share), 0) << std::hex << VLIBCErrorStateCode();
            EXPECT_EQ(std::string(share->szPath), "/volume1/" + name);
            VEMOShareFree(share);
        }
    }
}
