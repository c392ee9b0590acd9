// The user record and the local user cache on fixture sources: lookups by
// name and uid, the six cache files, their rebuilds and failed builds.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "accounts_fixture.h"
#include "testkit.h"
#include "vemo_group.h"
#include "vemo_user.h"
#include "vlibc_bdb.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_string.h"

using namespace vemo::test;
using namespace accounts_test;

// The initialiser of this static runs before main, so the environment is registered by the time
// the tests start. The framework takes ownership of the object, so nothing here may delete it.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// Building a std::string from a null pointer is undefined, so null becomes "<null>". That also
// keeps null apart from an empty text: a check against "" fails when the field is null.
std::string Text(const char *s) { return s ? s : "<null>"; }

// Reads the uid counter straight from the uid cache file, past the user functions. A file that
// does not open, a missing record and a record that is not 4 bytes long all give 0, which no case
// expects, so each shows up as a failed comparison.
uint32_t CurrentUid()
{
    // The last argument has to suit the file: the uid cache is opened with 1, while the other five
    // user caches take 0, as the table in ManyUsersBuildTheFilesTheDefaultCacheBuilds lists them.
    BdbHandle *db = VLIBCBdbOpen(UserCacheFile("uid").c_str(), O_RDWR, 1);
    if (!db) return 0;
    void *data = nullptr;
    size_t size = 0;
    uint32_t v = 0;
    // The length 12 covers just the characters of "#CURRENT_UID", without the closing NUL. Name
    // keys are different: "ALICE" is looked up with 6, its NUL included. The value is copied out
    // with memcpy because the returned buffer need not be aligned for a uint32_t.
    if (VLIBCBdbGet(db, "#CURRENT_UID", 12, &data, &size) == 0 && size == 4) memcpy(&v, data, 4);
    VLIBCBdbDataFree(data);
    VLIBCBdbClose(db);
    return v;
}

}  // namespace

// The lookup asks for "ALICE" and must return the record spelled "alice": names are found whatever
// their case, because the caches are keyed by the upper-case name while the value keeps its own
// spelling.
TEST(UserGet, GivesEveryFieldOfACachedLocalUser)
{
    WriteSources();
    VEMOUSER *user = nullptr;
    ASSERT_EQ(user_get("ALICE", &user), 0) << std::hex << VLIBCErrorStateCode();
    EXPECT_EQ(Text(user->szName), "alice");
    EXPECT_EQ(Text(user->szPasswd), "$6$s$h");
    EXPECT_EQ(user->uid, 1026u);
    EXPECT_EQ(user->gid, 100u);
    // The colon inside the full name has to come back, although a colon also separates the fields
    // of a passwd line.
    EXPECT_EQ(Text(user->szFullName), "Smith: John");
    EXPECT_EQ(Text(user->szHome), "/var/services/homes/alice");
    EXPECT_EQ(Text(user->szShell), "/bin/sh");
    EXPECT_EQ(user->expireDay, -1);
    EXPECT_EQ(user->blNoChange, 1);  // both ages empty
    EXPECT_EQ(Text(user->szMisc), "some text");
    EXPECT_EQ(user->miscNum, 7);
    EXPECT_EQ(user->type, VEMO_USER_LOCAL);
    // Every text lies inside the one block.
    const char *start = reinterpret_cast<const char *>(user);
    // A text allocated on its own, or a shared literal standing in for an empty field, would fall
    // outside the range from start to start + cbSize and fail here.
    for (const char *t : {user->szName, user->szPasswd, user->szFullName, user->szHome, user->szShell, user->szMisc}) {
        EXPECT_GE(t, start);
        EXPECT_LT(t, start + user->cbSize);
    }
    user_free(user);

    // Minimum 0 and maximum 99999: the password may be changed; no misc line.
    user = nullptr;
    ASSERT_EQ(user_get("bob", &user), 0);
    EXPECT_EQ(user->blNoChange, 0);
    EXPECT_EQ(Text(user->szMisc), "");
    EXPECT_EQ(user->miscNum, 0);
    EXPECT_EQ(Text(user->szFullName), "");
    user_free(user);

    // The pointer still holds the block just freed, so it is cleared before it is handed in again.
    // This lookup goes by number and must end at the same record as the one by name.
    user = nullptr;
    ASSERT_EQ(user_get_by_uid(1026, &user), 0);
    EXPECT_EQ(Text(user->szName), "alice");
    user_free(user);
}

TEST(UserGet, MissingUsersAndBadArguments)
{
    WriteSources();
    VEMOUSER *user = nullptr;
    EXPECT_EQ(user_get("carol", &user), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_USER_NOT_FOUND);
    // The backslash makes this a domain name for user_type_get, yet an unknown one must report the
    // same error as an unknown local user.
    EXPECT_EQ(user_get("DOM\\nobody-here", &user), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_USER_NOT_FOUND);
    EXPECT_EQ(user_get_by_uid(4242, &user), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_USER_NOT_FOUND);
    // Three failed lookups have passed by now, and none of them may have left a record or a
    // dangling pointer in the caller's variable.
    EXPECT_EQ(user, nullptr);

    // The capture starts after the plain misses, so that what it holds comes from the calls with
    // bad arguments.
    SyslogCapture log;
    EXPECT_EQ(user_get(nullptr, &user), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(user_get("alice", nullptr), -1);
    EXPECT_EQ(user_get_by_uid(1026, nullptr), -1);
    // The messages are matched letter for letter, "Invaild" included. NULL appears both as written
    // and in its expanded form ((void *)0), so the two spellings of the ppUser check are separate
    // messages and both must stay.
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szUserName)=[0]"));
    EXPECT_TRUE(log.Contains("Invaild Argument (NULL != ppUser)=[0]"));
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != ppUser)=[0]"));
}

TEST(UserGet, MiscLinesOfEveryForm)
{
    // The number stands between the first and the second colon, and everything after the second
    // one is text, further colons included: "alice:12:a:b" gives 12 and "a:b". Without a second
    // colon the text is empty, not null.
    struct Case {
        std::string line;
        int ret;
        int number;
        std::string text;
    } cases[] = {
        {"alice:7:some text\n", 0, 7, "some text"},
        {"alice:7\n", 0, 7, ""},
        {"alice:12:a:b\n", 0, 12, "a:b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Sources s;
        s.userConf = c.line;
        WriteSources(s);
        // With the misc file gone, the lookup cannot answer from the line of the previous case and
        // has to build the cache from this one.
        RemoveTree("/tmp/.db.user.misc.3810");
        VEMOUSER *user = nullptr;
        ASSERT_EQ(user_get("alice", &user), c.ret);
        EXPECT_EQ(user->miscNum, c.number);
        EXPECT_EQ(Text(user->szMisc), c.text);
        user_free(user);
    }
}

TEST(UserType, FromTheNameAlone)
{
    EXPECT_EQ(user_type_get("alice"), VEMO_USER_LOCAL);
    EXPECT_EQ(user_type_get("DOM\\alice"), VEMO_USER_DOMAIN);
    EXPECT_EQ(user_type_get("alice@corp"), VEMO_USER_LDAP);
    // A name with both signs is a domain name: the backslash decides before the at sign is
    // considered.
    EXPECT_EQ(user_type_get("DOM\\a@b"), VEMO_USER_DOMAIN);
    // Empty and null names have a type of their own and are not taken for local users, so callers
    // can tell them apart without a check beforehand.
    EXPECT_EQ(user_type_get(""), VEMO_USER_NONE);
    EXPECT_EQ(user_type_get(nullptr), VEMO_USER_NONE);
}

TEST(UserAlloc, PacksOverAnExistingBlockButNotFromIt)
{
    VEMOUSER *user = nullptr;
    ASSERT_EQ(user_alloc(&user, "alice", nullptr, 1, 2, "full", nullptr, nullptr, -1, 0, nullptr), 0);
    EXPECT_EQ(Text(user->szPasswd), "");
    // A text passed as null does not stay null in the record. It points at the last byte of the
    // block, at start + cbSize - 1, which must therefore be a NUL, so readers can use every text
    // without a null check.
    EXPECT_EQ(user->szPasswd, reinterpret_cast<char *>(user) + user->cbSize - 1);
    // A text from the block itself is refused and the record stays.
    EXPECT_EQ(user_alloc(&user, user->szFullName, nullptr, 3, 4, nullptr, nullptr, nullptr, -1, 0, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(Text(user->szName), "alice");
    EXPECT_EQ(user->uid, 1u);
    // Longer texts grow the block.
    std::string home(2000, 'h');
    // The block may move when it grows, so the call takes the address of the pointer, and the
    // texts have to be read through user again afterwards. Pointers into the old block must not be
    // kept.
    ASSERT_EQ(user_alloc(&user, "bob", "p", 5, 6, nullptr, home.c_str(), "/bin/sh", 3, 1, "m"), 0);
    EXPECT_EQ(Text(user->szName), "bob");
    EXPECT_EQ(Text(user->szHome), home);
    EXPECT_EQ(Text(user->szFullName), "");
    // The block has to hold at least the fixed part and the 2000 characters of the home path, so
    // cbSize must have been raised along with the allocation.
    EXPECT_GE(user->cbSize, static_cast<int>(sizeof(VEMOUSER) + home.size()));
    // An empty name is refused. The block still belongs to the caller after the failed call, which
    // is why it is freed once below.
    EXPECT_EQ(user_alloc(&user, "", nullptr, 0, 0, nullptr, nullptr, nullptr, -1, 0, nullptr), -1);
    user_free(user);
    user_free(nullptr);
}

TEST(UserCache, BuildsSixPrivateVerifiedFilesOnce)
{
    WriteSources();
    VEMO_USER_DB *db = user_db_open();
    ASSERT_NE(db, nullptr);
    user_db_close(db);
    for (const char *kind : kCacheKinds) {
        std::string path = UserCacheFile(kind);
        SCOPED_TRACE(path);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The mask 07777 takes in the set-id and sticky bits as well, so the mode must be exactly
        // 0600. The shadow and smb files hold password hashes, and no other user may read them.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, 0u);
        // 8192 bytes is the limit under which an open treats a cache file as damaged and rebuilds,
        // so a fresh file below it would be rebuilt at every open.
        EXPECT_GE(st.st_size, 8192);
        EXPECT_TRUE(DbVerifies(path));
    }
    // No temporary directory or file is left in /tmp.
    for (const std::string &name : ListDir("/tmp")) EXPECT_EQ(name.find("tmp"), std::string::npos) << name;

    // A second open finds them current.
    ino_t before = Inode(UserCacheFile("name"));
    db = user_db_open();
    ASSERT_NE(db, nullptr);
    user_db_close(db);
    // An unchanged inode means that no rebuild took place. A rebuild renames a new file over the
    // live one, and since the two exist side by side until then, the new one must have another
    // inode.
    EXPECT_EQ(Inode(UserCacheFile("name")), before);
}

TEST(UserCache, RebuildsWhenASourceChangesOrAFileIsSmall)
{
    WriteSources();
    VEMO_USER_DB *db = user_db_open();
    ASSERT_NE(db, nullptr);
    user_db_close(db);
    ino_t first = Inode(UserCacheFile("shadow"));

    // The smbpasswd file is not compared.
    Touch("/usr/vemo/etc/private/smbpasswd");
    db = user_db_open();
    user_db_close(db);
    // A change to smbpasswd alone therefore reaches the smb cache only with a rebuild that
    // something else brings about.
    EXPECT_EQ(Inode(UserCacheFile("shadow")), first);

    // A changed shadow replaces every live file; a handle opened before the
    // rebuild reads the deprecated mark.
    VEMO_USER_DB *old = user_db_open();
    ASSERT_NE(old, nullptr);
    // This descriptor keeps the old file alive after the rebuild has renamed another one over its
    // name. Without it the replaced file could no longer be examined.
    int replaced = open(UserCacheFile("shadow").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(replaced, 0);
    Touch("/etc/shadow");
    db = user_db_open();
    ASSERT_NE(db, nullptr);
    EXPECT_NE(Inode(UserCacheFile("shadow")), first);
    EXPECT_EQ(VLIBCBdbDeprecatedGet(db->pShadow), 0);
    // The replaced file carries the mark.
    ASSERT_EQ(system(("exec 3</proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(replaced) +
                      " && cat <&3 > /tmp/replaced.db")
                         .c_str()),
              0);
    close(replaced);
    BdbHandle *mark = VLIBCBdbOpen("/tmp/replaced.db", O_RDWR, 0);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(VLIBCBdbDeprecatedGet(mark), 1);
    VLIBCBdbClose(mark);
    RemoveTree("/tmp/replaced.db");
    // The old set learns it and reopens the live files.
    EXPECT_EQ(user_db_check_and_rebuild(&old), 1);
    EXPECT_EQ(VLIBCBdbDeprecatedGet(old->pShadow), 0);
    user_db_close(old);
    user_db_close(db);

    // A file cut below 8192 bytes.
    ino_t second = Inode(UserCacheFile("misc"));
    // The sources stay as they were, so only the size, 4096 against the required 8192, can bring
    // about this rebuild.
    ASSERT_EQ(truncate(UserCacheFile("misc").c_str(), 4096), 0);
    SyslogCapture log;
    db = user_db_open();
    ASSERT_NE(db, nullptr);
    user_db_close(db);
    EXPECT_TRUE(log.Contains("st_size(/tmp/.db.user.misc.3810)=4096, so rebuild db."));
    EXPECT_NE(Inode(UserCacheFile("misc")), second);
    EXPECT_TRUE(DbVerifies(UserCacheFile("misc")));
}

TEST(UserCache, UidIndexFromTheMarkerOrTheHighestUid)
{
    // A marker in the accepted range wins over the uids in passwd, even when it is lower: 1024 is
    // stored although bob has 1027. With 99999, or with no marker, the value falls back to 1027,
    // the highest uid of the fixture's users.
    struct Case {
        std::string marker;
        uint32_t stored;
    } cases[] = {
        {"#$_@UID__INDEX@_$2048$\n", 2048},
        {"#$_@UID__INDEX@_$1024$\n", 1024},
        {"#$_@UID__INDEX@_$5120$\n", 5120},
        {"#$_@UID__INDEX@_$99999$\n", 1027},
        {"", 1027},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.marker);
        Sources s;
        s.userConf = c.marker + "alice:7:some text\n";
        WriteSources(s);
        // The rebuild is called directly, so the result does not depend on whether an open would
        // have found the previous case's files out of date.
        ASSERT_EQ(VEMOUserDBRebuild(), 0);
        EXPECT_EQ(CurrentUid(), c.stored);
    }
}

TEST(UserCache, LdapBindingWithoutItsUserList)
{
    WriteSources();
    WriteFile("/etc/vemoinfo.conf", "ldapbinded=\"YES\"\n");
    FakeTool logset = InstallFakeTool("/usr/vemo/bin/vemologset1");
    SyslogCapture log;
    // The missing LDAP list fails only its own part: the rebuild still returns 0, so local users
    // stay available, and the failure is reported in the log and through the log tool.
    ASSERT_EQ(VEMOUserDBRebuild(), 0);
    EXPECT_TRUE(log.Contains("UserDBLDAPBuild() failed!"));
    EXPECT_EQ(logset.CommandLines(), std::vector<std::string>{"sys err 0x1180050A"});

    // With the list, its names are cached; an empty list builds nothing.
    WriteFile("/usr/vemo/etc/private/ldap_user", "carol@corp:ou=x\n");
    ASSERT_EQ(VEMOUserDBRebuild(), 0);
    VEMO_USER_DB *db = user_db_open();
    ASSERT_NE(db, nullptr);
    void *data = nullptr;
    size_t size = 0;
    // The length 11 is the ten characters of "CAROL@CORP" and the NUL. The key is in upper case,
    // while the value below keeps the spelling of the list.
    ASSERT_EQ(VLIBCBdbGet(db->pName, "CAROL@CORP", 11, &data, &size), 0);
    // The entry is stored in the form of a passwd line with -1 for both ids, and the part after
    // the colon in the list, "ou=x", is not kept. Reading it as a C string relies on the NUL
    // stored with the value.
    EXPECT_EQ(std::string(static_cast<char *>(data)), "carol@corp:x:-1:-1:::");
    VLIBCBdbDataFree(data);
    user_db_close(db);
    WriteFile("/usr/vemo/etc/private/ldap_user", "");
    log.Clear();
    ASSERT_EQ(VEMOUserDBRebuild(), 0);
    EXPECT_TRUE(log.Contains("LDAP user build nothing"));
    // The one call is that of the first build. Neither the build with a list nor the one with an
    // empty list may report a system error.
    EXPECT_EQ(logset.Calls().size(), 1u);
}

TEST(UserCache, AFailedBuildKeepsTheLiveFiles)
{
    WriteSources();
    VEMO_USER_DB *db = user_db_open();
    ASSERT_NE(db, nullptr);
    user_db_close(db);
    ino_t before[6];
    // The inodes stand for the files themselves: after a build that fails, not one of the six may
    // have been renamed over, because a half-replaced set would mix old and new sources.
    for (int i = 0; i < 6; ++i) before[i] = Inode(UserCacheFile(kCacheKinds[i]));

    // A source that cannot be read fails the build.
    unlink("/etc/vemouser.conf");
    EXPECT_EQ(VEMOUserDBRebuild(), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Inode(UserCacheFile(kCacheKinds[i])), before[i]) << kCacheKinds[i];
    // The open keeps answering from the previous files.
    VEMOUSER *user = nullptr;
    // The source is still missing, so no new set can be built at this point. A lookup must then
    // fall back on the old one instead of failing.
    ASSERT_EQ(user_get("alice", &user), 0);
    EXPECT_EQ(user->uid, 1026u);
    user_free(user);
    // The live names do not contain "tmp", so a match can only be something the failed build left
    // behind.
    for (const std::string &name : ListDir("/tmp")) EXPECT_EQ(name.find("tmp"), std::string::npos) << name;
}

TEST(UserCache, SkipsShortLinesAndLogsBadOnesWithoutTheirText)
{
    Sources s;
    s.passwd += "two:fields\n";
    s.shadow += "secrethashwithoutcolon\n";
    s.smbPasswd =
        "alice:1026:0123456789ABCDEF0123456789ABCDEF:FEDCBA9876543210FEDCBA9876543210:[U          ]:LCT-5F000000:";
    WriteSources(s);
    SyslogCapture log;
    ASSERT_EQ(VEMOUserDBRebuild(), 0);
    EXPECT_TRUE(log.Contains("/etc/shadow format error, line 3"));
    // The search is for the first part of the line only, so that a message quoting a shortened
    // text would be caught too.
    EXPECT_FALSE(log.Contains("secrethash"));

    // The last line without a newline is cached like the others.
    char lm[33], nt[33];
    ASSERT_EQ(user_smb_hash_get("Alice", lm, sizeof lm, nt, sizeof nt), 0);
    EXPECT_EQ(std::string(lm), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(std::string(nt), "FEDCBA9876543210FEDCBA9876543210");
}

// A line that cannot be taken (a Latin-1 name, names of 600 and 1200
// characters, a name with a NUL byte, a uid that is no number), in any source, costs that line
// alone: it is logged by path and number, never by its text, and the rest of
// the file is cached, also when a cache is there already (the rebuild then
// drops the user removed in the same edit).
TEST(UserCache, ALineThatCannotBeTakenIsSkippedAndTheRestBuilds)
{
    // Ties a source file to its text in Sources and to the handle of the cache built from it. The
    // pointers to members let one loop run all five sources through the same steps.
    struct Source {
        const char *path;
        std::string Sources::*text;
        BdbHandle *VEMO_USER_DB::*slot;
        std::string alice, bob, tail;  // the good lines; what follows a bad name
    } sources[] = {
        {"/etc/passwd", &Sources::passwd, &VEMO_USER_DB::pName, "alice:x:1026:100::/:/bin/sh",
         "bob:x:1027:100::/:/bin/sh", ":x:1030:100::/:/bin/sh"},
        {"/etc/shadow", &Sources::shadow, &VEMO_USER_DB::pShadow,
         "alice:$6$s$h:15000::::::", "bob:$6$t$k:15000:0:99999:7:::", ":$6$u$v:15000::::::"},
        {"/etc/vemouser.conf", &Sources::userConf, &VEMO_USER_DB::pMisc, "alice:7:text", "bob:7:text", ":7:text"},
        {"/usr/vemo/etc/private/smbpasswd", &Sources::smbPasswd, &VEMO_USER_DB::pSmb,
         "alice:1026:0123456789ABCDEF0123456789ABCDEF:FEDCBA9876543210FEDCBA9876543210:[U          ]:LCT-5F000000:",
         "bob:1027:0123456789ABCDEF0123456789ABCDEF:FEDCBA9876543210FEDCBA9876543210:[U          ]:LCT-5F000000:",
         ":1030:0123456789ABCDEF0123456789ABCDEF:FEDCBA9876543210FEDCBA9876543210:[U          ]:LCT-5F000000:"},
        {"/etc/vemoappprivilege.conf", &Sources::appPrivilege, &VEMO_USER_DB::pAppPrivilege, "alice:app", "bob:app",
         ":app"},
    };
    // The byte 0xF6 followed by an ASCII letter is not valid UTF-8. The escape ends before the "r"
    // because that is no hexadecimal digit.
    const std::string latin1 = "j\xf6rg", long600(600, 'n'), long1200(1200, 'm');
    struct Bad {
        std::string line;
        std::string hidden;  // a part of the line the log must not show
    };
    // Tells whether a key is stored. The length counts the NUL, as the caches store name keys with
    // it, and callers must pass the name in upper case.
    auto has = [](BdbHandle *db, const char *key) {
        void *data = nullptr;
        size_t size = 0;
        bool found = VLIBCBdbGet(db, key, strlen(key) + 1, &data, &size) == 0;
        VLIBCBdbDataFree(data);
        return found;
    };
    for (const Source &src : sources) {
        // A name with a NUL byte in it would be stored as the name cut
        // there, over alice's own line.
        std::vector<Bad> bads = {{latin1 + src.tail, latin1},
                                 {long600 + src.tail, long600.substr(0, 40)},
                                 {long1200 + src.tail, long1200.substr(0, 40)},
                                 {std::string("alice\0evil", 10) + src.tail, "evil"}};
        // Of the five sources only passwd is tried with a uid that is no number: "abc" stands in
        // its third field.
        if (src.text == &Sources::passwd) bads.push_back({"mallory:x:abc:100::/:/bin/sh", "mallory"});
        for (const Bad &bad : bads) {
            SCOPED_TRACE(std::string(src.path) + ": " + bad.line.substr(0, 20));
            // All six files go first, so that the open below builds from `before` and nothing of
            // the previous case survives.
            for (const char *kind : kCacheKinds) unlink(UserCacheFile(kind).c_str());
            Sources before;
            before.passwd += "carol:x:1028:100::/:/bin/sh\n";
            WriteSources(before);
            VEMO_USER_DB *db = user_db_open();
            ASSERT_NE(db, nullptr);
            EXPECT_TRUE(has(db->pName, "CAROL"));
            user_db_close(db);

            // carol removed, the bad line written between alice and bob.
            Sources after;
            after.passwd = sources[0].alice + "\n" + sources[0].bob + "\n";
            // This must follow the assignment to after.passwd. When src is passwd itself, both
            // write the same text, and the other order would lose the bad line.
            after.*src.text = src.alice + "\n" + bad.line + "\n" + src.bob + "\n";
            WriteSources(after);
            Touch("/etc/passwd", 20);
            Touch(src.path, 30);
            SyslogCapture log;
            db = user_db_open();
            ASSERT_NE(db, nullptr);
            EXPECT_TRUE(has(db->*src.slot, "ALICE"));
            EXPECT_TRUE(has(db->*src.slot, "BOB"));
            // The missing carol proves that the set was really rebuilt. Had the bad line failed
            // the build, the old set would still be in use and would still have her.
            EXPECT_FALSE(has(db->pName, "CAROL"));
            user_db_close(db);
            VEMOUSER *alice = nullptr;
            ASSERT_EQ(user_get("alice", &alice), 0);
            // The line whose name has a NUL in it carries uid 1030. Had its name been cut at the
            // NUL, it would have replaced alice's record and this would read 1030.
            EXPECT_EQ(alice->uid, 1026u);
            user_free(alice);
            EXPECT_TRUE(log.Contains(std::string(src.path) + " line 2 skipped")) << log.Joined();
            EXPECT_FALSE(log.Contains(bad.hidden)) << log.Joined();
            VEMOUSER *user = nullptr;
            ASSERT_EQ(user_get("bob", &user), 0);
            EXPECT_EQ(user->uid, 1027u);
            user_free(user);
        }
    }
}

TEST(UserSmbHash, ChecksItsBuffersFirst)
{
    WriteSources();
    char lm[33], nt[33];
    // 32 bytes would hold the digits but not the NUL, so the call is refused instead of returning
    // a cut or unterminated hash.
    EXPECT_EQ(user_smb_hash_get("alice", lm, 32, nt, sizeof nt), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    // That there is no smb file shows that the refusal came before any cache was built.
    EXPECT_FALSE(Exists(UserCacheFile("smb")));
    // The buffers are large enough now, so the lookup goes ahead and ends with another error: the
    // fixture has no hashes for alice.
    EXPECT_EQ(user_smb_hash_get("alice", lm, sizeof lm, nt, sizeof nt), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_USER_NOT_FOUND);
}

TEST(UserCache, AppPrivilegeListsAreDecodedAndSorted)
{
    Sources s;
    // The colon separates the items, and inside an item ";," stands for a colon and ";;" for a
    // semicolon. So "zeta;,app" becomes "zeta:app" and "alpha;;x" becomes "alpha;x", which sorts
    // first. Splitting must come before decoding, or the decoded colon would divide an item.
    s.appPrivilege = "alice:zeta;,app:alpha;;x\n";
    WriteSources(s);
    VEMO_USER_DB *db = user_db_open();
    ASSERT_NE(db, nullptr);
    void *data = nullptr;
    size_t size = 0;
    ASSERT_EQ(VLIBCBdbGet(db->pAppPrivilege, "ALICE", 6, &data, &size), 0);
    SzList *list = VLIBCListDBUnpack(data, size);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->nItem, 2);
    EXPECT_EQ(std::string(VLIBCSzListGet(list, 0)), "alpha;x");
    EXPECT_EQ(std::string(VLIBCSzListGet(list, 1)), "zeta:app");
    VLIBCSzListFree(list);
    VLIBCBdbDataFree(data);
    user_db_close(db);
}

TEST(UserCache, FilesOthersPlantedAreRebuiltNotBelieved)
{
    // A set that gives alice the hash of the user's choice, built with the
    // sources' own times so that it would pass for current.
    Sources planted;
    planted.shadow = "alice:$6$chosen$h:15000::::::\nbob:$6$t$k:15000:0:99999:7:::\n";
    WriteSources(planted);
    ASSERT_EQ(VEMOUserDBRebuild(), 0);
    std::map<std::string, std::string> bytes;
    // The bytes come from a genuine rebuild, so they are well-formed databases, and a check of the
    // format alone cannot tell them from real ones.
    for (const char *kind : kCacheKinds) bytes[kind] = ReadFile(UserCacheFile(kind)).value();
    struct stat shadow;
    ASSERT_EQ(stat("/etc/shadow", &shadow), 0);
    // The real shadow goes back in place and then gets the times of the planted one, so that its
    // modification time does not give the planted set away.
    WriteFile("/etc/shadow", Sources().shadow, 0600);
    const struct timespec times[2] = {shadow.st_atim, shadow.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, "/etc/shadow", times, 0), 0);

    auto removeLive = [] {
        for (const char *kind : kCacheKinds) RemoveTree(UserCacheFile(kind));
    };
    // Each writes the planted set over the names as the other user.
    auto asUser = [](const std::function<bool()> &fn) {
        // The function runs in another process, so what it changes in memory is lost and only its
        // result comes back, as an exit status. A child ended by a signal counts as a failure too.
        int st = RunAsUser(kOtherUid, kOtherGid, [&] { return fn() ? 0 : 1; });
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    };
    auto put = [&](const std::string &path, const std::string &data, int flags) {
        // With O_CREAT | O_EXCL the file must be new, and with O_TRUNC it must exist already. The
        // mode matters only when the file is created.
        int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
        bool ok = fd >= 0 && write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
        // close stands before ok in the condition so that the descriptor is closed after a short
        // write as well.
        return fd >= 0 && close(fd) == 0 && ok;
    };
    const struct {
        const char *what;
        std::function<bool()> plant;
    } cases[] = {
        {"the user's files before the first build",
         [&] {
             // The names are cleared before the switch to the other user, because both O_EXCL and
             // symlink fail on a name that exists.
             removeLive();
             return asUser([&] {
                 for (const char *kind : kCacheKinds)
                     if (!put(UserCacheFile(kind), bytes[kind], O_CREAT | O_EXCL)) return false;
                 return true;
             });
         }},
        {"links to the user's files",
         [&] {
             removeLive();
             return asUser([&] {
                 if (mkdir("/tmp/mine", 0755) != 0 && errno != EEXIST) return false;
                 for (const char *kind : kCacheKinds) {
                     const std::string own = std::string("/tmp/mine/") + kind;
                     unlink(own.c_str());
                     if (!put(own, bytes[kind], O_CREAT | O_EXCL) ||
                         symlink(own.c_str(), UserCacheFile(kind).c_str()) != 0)
                         return false;
                 }
                 return true;
             });
         }},
        {"root's files left writable for all, then rewritten",
         [&] {
             // Rewriting through O_TRUNC keeps the inode, so these files still belong to root
             // although their content is the other user's. A check of the owner alone would accept
             // them; the mode has to count as well.
             removeLive();
             if (VEMOUserDBRebuild() != 0) return false;
             for (const char *kind : kCacheKinds)
                 if (chmod(UserCacheFile(kind).c_str(), 0666) != 0) return false;
             return asUser([&] {
                 for (const char *kind : kCacheKinds)
                     if (!put(UserCacheFile(kind), bytes[kind], O_TRUNC)) return false;
                 return true;
             });
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.plant());
        VEMOUSER *user = nullptr;
        ASSERT_EQ(user_get("alice", &user), 0);
        // The planted set would give "$6$chosen$h". The hash of the real shadow shows that the
        // lookup rebuilt before it answered.
        EXPECT_EQ(Text(user->szPasswd), "$6$s$h");
        user_free(user);
        for (const char *kind : kCacheKinds) {
            struct stat st;
            ASSERT_EQ(lstat(UserCacheFile(kind).c_str(), &st), 0) << kind;
            // lstat does not follow links, so a link left in place fails S_ISREG even when its
            // target is a regular file.
            EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0 && (st.st_mode & 07777) == 0600) << kind;
        }
    }
}

namespace {

// Appends a line to a file in place (as a tool that adds a user does).
void AppendLine(const std::string &path, const std::string &line)
{
    // Without O_CREAT a missing source is an error and not a new file. Appending keeps the inode
    // and changes the size.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
    // failed but runs on.
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    close(fd);
}

// Puts the file's access and modification times back as `st` had them.
void PutTimesBack(const std::string &path, const struct stat &st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The call restores access and modification time only. The kernel sets the inode's change time
    // to the present, and that cannot be put back this way.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

// A source changed right after a build, within the same second (or even
// with its modification time put back), is seen by the next lookup: the
// cache keeps more of its sources than their time in whole seconds.
TEST(UserCache, AChangeWithinTheSecondOfTheBuildIsSeen)
{
    // Each kind leaves less to notice: a plain append changes size and modification time, the
    // second keeps the modification time but not the size, and the third keeps both and differs by
    // inode and change time.
    enum Change { kAppend, kAppendTimesBack, kRenamedOverTimesBack };
    const struct {
        const char *what;
        Change change;
    } cases[] = {
        {"a line appended at once", kAppend},
        {"a line appended, the times put back", kAppendTimesBack},
        {"a file of the same size renamed over it, the times put back", kRenamedOverTimesBack},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *kind : kCacheKinds) unlink(UserCacheFile(kind).c_str());
        WriteSources();
        // The rounds follow each other without a pause, so that changes fall within the second of
        // the build before them.
        for (int i = 0; i < 10; i++) {
            SCOPED_TRACE(i);
            // This open brings the cache up to date with the previous round, so the change made
            // below is the only one the lookup has to notice.
            VEMO_USER_DB *db = user_db_open();
            ASSERT_NE(db, nullptr);
            user_db_close(db);
            struct stat before, shadow;
            ASSERT_EQ(stat("/etc/passwd", &before), 0);
            ASSERT_EQ(stat("/etc/shadow", &shadow), 0);
            const std::string name = "user" + std::to_string(i);
            const uint32_t uid = 2000 + i;
            if (c.change == kRenamedOverTimesBack) {
                // bob's line gets uid `uid`: the same length, another inode.
                std::string text = ReadFile("/etc/passwd").value();
                const size_t at = text.find("bob:x:");
                ASSERT_NE(at, std::string::npos);
                // The offset 6 skips "bob:x:", and the four digits of the uid are replaced by four
                // others, 2000 to 2009, so the size of the file stays the same.
                text.replace(at + 6, 4, std::to_string(uid));
                WriteFile("/etc/passwd.new", text);
                ASSERT_EQ(rename("/etc/passwd.new", "/etc/passwd"), 0);
            } else {
                // As a tool that adds a user: both of its lines.
                AppendLine("/etc/passwd", name + ":x:" + std::to_string(uid) + ":100::/:/bin/sh\n");
                // The second file changes too, so the cache has to notice both of them within one
                // round.
                AppendLine("/etc/shadow", name + ":*:15000::::::\n");
            }
            if (c.change != kAppend) {
                PutTimesBack("/etc/passwd", before);
                PutTimesBack("/etc/shadow", shadow);
            }
            VEMOUSER *user = nullptr;
            ASSERT_EQ(user_get(c.change == kRenamedOverTimesBack ? "bob" : name.c_str(), &user), 0)
                << std::hex << VLIBCErrorStateCode();
            EXPECT_EQ(user->uid, uid);
            user_free(user);
        }
    }
}

// Several processes look users up at once while the cache is missing or
// stale, so that each builds it and renames its new files over the ones
// the others have just opened: every lookup of an existing user finds it.
TEST(UserCache, ColdLookupsBySeveralProcessesNeverFail)
{
    WriteSources();
    constexpr int kRounds = 12, kProcesses = 8, kLookups = 6;
    int failed = 0;
    for (int round = 0; round < kRounds; round++) {
        // Even rounds start with no cache at all, odd ones with a cache made stale by a new line
        // in a source.
        if (round % 2 == 0) {
            for (const char *kind : kCacheKinds) unlink(UserCacheFile(kind).c_str());
        } else {
            AppendLine("/etc/vemouser.conf", "user" + std::to_string(round) + ":7:text\n");
        }
        std::vector<pid_t> children;
        for (int p = 0; p < kProcesses; p++) {
            // Buffered output would otherwise be copied into the child and could be written twice.
            fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                int misses = 0;
                for (int i = 0; i < kLookups; i++) {
                    // Neighbouring processes begin with different names, and each switches between
                    // the two from one lookup to the next.
                    const bool a = (p + i) % 2 == 0;
                    VEMOUSER *user = nullptr;
                    // The record is read only after a successful lookup; on a miss the pointer may
                    // still be null.
                    if (user_get(a ? "alice" : "bob", &user) != 0 || user->uid != (a ? 1026u : 1027u)) misses++;
                    user_free(user);
                }
                // The exit status has room for 8 bits and the count is at most 6, so it passes
                // unchanged. _exit also keeps the child from running the parent's exit handlers.
                _exit(misses);
            }
            ASSERT_GT(pid, 0);
            children.push_back(pid);
        }
        // Waiting starts only when all eight have been launched; waiting inside the loop above
        // would run them one after another and remove the contention.
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            failed += WEXITSTATUS(status);
        }
    }
    EXPECT_EQ(failed, 0) << "of " << kRounds * kProcesses * kLookups << " lookups";
}

TEST(UserCache, TheFoldersOfStoppedRebuildsAreRemovedByTheNext)
{
    WriteSources();
    struct Kind {
        std::string prefix;
        int (*rebuild)(void);
    } kinds[] = {{"/tmp/.db.user.tmp.", VEMOUserDBRebuild}, {"/tmp/.db.group.tmp.", VEMOGroupDBRebuild}};
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.prefix);
        // Left by a process that is gone; made by one that is alive and has
        // not taken its lock yet.
        const std::string gone = k.prefix + "4242.Ab12Cd", alive = k.prefix + std::to_string(getpid()) + ".Live01";
        MakeDirs(gone, 0700);
        WriteFile(gone + "/part", "partial");
        MakeDirs(alive, 0700);
        ASSERT_EQ(k.rebuild(), 0);
        EXPECT_FALSE(Exists(gone));
        EXPECT_TRUE(Exists(alive));
        // The test's own folder has to go by hand: its maker is alive, so the rebuilds would keep
        // it, and the scan at the end would report it.
        RemoveTree(alive);

        // Rebuilds killed at random points.
        srand(static_cast<unsigned>(getpid()));
        for (int i = 0; i < 30; i++) {
            fflush(nullptr);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0)
                for (;;) k.rebuild();
            // The pause is 0 to 2999 microseconds, so the kill can strike at different steps of a
            // rebuild.
            usleep(static_cast<useconds_t>(rand() % 3000));
            kill(pid, SIGKILL);
            // Reaping the child frees its process id. Until then it would remain in the process
            // table although it no longer runs.
            waitpid(pid, nullptr, 0);
        }
        // One complete rebuild has to clear what all thirty killed ones left.
        ASSERT_EQ(k.rebuild(), 0);
        // Dropping the five characters of "/tmp/" leaves the bare name, as the directory listing
        // gives it; the rfind at position 0 below then tests for that prefix.
        const std::string name = k.prefix.substr(5);
        for (const std::string &entry : ListDir("/tmp")) EXPECT_NE(entry.rfind(name, 0), 0u) << entry << " was left";
    }
    VEMOUSER *user = nullptr;
    EXPECT_EQ(user_get("alice", &user), 0);
    user_free(user);
}

// A rebuild of many users and groups stores what a build through the
// library's default page cache stores, record for record (db5.3_dump; the
// files differ only in the id the library gives each new file): the
// build's larger cache only spares it writing pages out and reading them
// back.
TEST(UserCache, ManyUsersBuildTheFilesTheDefaultCacheBuilds)
{
    Sources s;
    s.passwd = s.shadow = s.group = s.groupDesc = "";
    for (int i = 0; i < 20000; i++) {
        // 7919 and 20000 have no common factor, so each number from 0 to 19999 comes up exactly
        // once, but out of order: 0, 7919, 15838, 3757. Names are thus unique and not inserted in
        // sorted order, and the largest product, about 158 million, fits an int.
        const std::string name = "user" + std::to_string(i * 7919 % 20000);
        s.passwd += name + ":x:" + std::to_string(1026 + i) + ":100:User " + std::to_string(i) +
                    ":/var/services/homes/" + name + ":/bin/sh\n";
        s.shadow += name + ":$6$salt$hash" + std::to_string(i) + ":15000:0:99999:7:::\n";
    }
    s.group = "users:x:100:\n";
    for (int g = 0; g < 2000; g++) {
        s.group += "group" + std::to_string(g) + ":x:" + std::to_string(65536 + g) + ":";
        // Group g gets the five users from g * 10 on: group 3 has user30 to user34. The last,
        // group 1999, ends at user19994, so every member exists.
        for (int m = 0; m < 5; m++) s.group += (m ? ",user" : "user") + std::to_string(g * 10 + m);
        s.group += "\n";
        s.groupDesc += "group" + std::to_string(g) + ":group " + std::to_string(g) + "\n";
    }
    WriteSources(s);
    ASSERT_EQ(VEMOUserDBRebuild(), 0);
    ASSERT_EQ(VEMOGroupDBRebuild(), 0);

    // The same builds into files opened as any caller opens them.
    ASSERT_EQ(mkdir("/tmp/default", 0700), 0);
    auto build = [](const std::vector<std::pair<std::string, int>> &files, const std::string &base, auto fill) {
        std::vector<BdbHandle *> handles;
        for (const auto &[kind, dup] : files) {
            BdbHandle *db = VLIBCBdbOpen((base + kind + ".3810").c_str(), O_RDWR | O_CREAT, dup);
            EXPECT_NE(db, nullptr) << kind;
            if (!db) return;
            // The dumps are compared record for record, so the mark has to be stored here too; the
            // fill functions get files that are already marked.
            EXPECT_EQ(VLIBCBdbDeprecatedSet(db, 0), 0);
            handles.push_back(db);
        }
        EXPECT_EQ(fill(handles.data()), 0);
        for (BdbHandle *db : handles) VLIBCBdbClose(db);
    };
    // The order is that of the handles in VEMO_USER_DB, since the array is passed as that struct
    // below. A changed order would send records to the wrong file.
    const std::vector<std::pair<std::string, int>> users = {{"name", 0}, {"uid", 1},    {"smb", 0},
                                                            {"misc", 0}, {"shadow", 0}, {"appprivilege", 0}};
    build(users, "/tmp/default/user.",
          [](BdbHandle **h) { return user_db_build(reinterpret_cast<VEMO_USER_DB *>(h)); });
    build({{"name", 0}, {"id", 1}, {"desc", 0}}, "/tmp/default/group.",
          [](BdbHandle **h) { return group_db_build(reinterpret_cast<VEMO_GROUP_DB *>(h)); });
    auto dump = [](const std::string &path) {
        int status = -1;
        std::string text = ShellOutput("db5.3_dump '" + path + "'", &status);
        // This is an EXPECT because an ASSERT returns without a value, which a lambda that returns
        // text does not allow.
        EXPECT_EQ(status, 0) << path;
        return text;
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char *kind : kCacheKinds)
        pairs.emplace_back(UserCacheFile(kind), std::string("/tmp/default/user.") + kind + ".3810");
    for (const char *kind : kGroupKinds)
        pairs.emplace_back(GroupCacheFile(kind), std::string("/tmp/default/group.") + kind + ".3810");
    for (const auto &[live, other] : pairs) {
        SCOPED_TRACE(live);
        const std::string text = dump(live);
        // Two dumps that both failed would be equal and empty, so each must first show some
        // content.
        EXPECT_GT(text.size(), 100u);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both dumps, which run to
        // megabytes.
        EXPECT_TRUE(text == dump(other));
    }
    // Far more than the default cache holds.
    EXPECT_GT(ReadFile(UserCacheFile("name"))->size(), 2000000u);
}
