// The local group cache on fixture /etc/group and /etc/group_desc.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "accounts_fixture.h"
#include "testkit.h"
#include "vemo_group.h"
#include "vemo_valid_user.h"
#include "vlibc_bdb.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"

using namespace vemo::test;
using namespace accounts_test;

static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

std::string Value(BdbHandle *db, const std::string &keyWithNul)
{
    void *data = nullptr;
    size_t size = 0;
    std::string out = "<missing>";
    if (VLIBCBdbGet(db, keyWithNul.data(), keyWithNul.size(), &data, &size) == 0)
        out = std::string(static_cast<char *>(data), strnlen(static_cast<char *>(data), size));
    VLIBCBdbDataFree(data);
    return out;
}

std::string Key(const char *text) { return std::string(text, strlen(text) + 1); }

// Whether process `pid` holds `file` open (by device and inode).
bool HoldsOpen(pid_t pid, const struct stat &file)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string &fd : ListDir(dir)) {
        struct stat st;
        if (stat((dir + "/" + fd).c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino)
            return true;
    }
    return false;
}

uint32_t CurrentGid(VEMO_GROUP_DB *db)
{
    void *data = nullptr;
    size_t size = 0;
    uint32_t v = 0;
    if (VLIBCBdbGet(db->pId, "#CURRENT_GID", 12, &data, &size) == 0 && size == 4) memcpy(&v, data, 4);
    VLIBCBdbDataFree(data);
    return v;
}

}  // namespace

// A rebuild that read /etc/group before a group was added, and reaches its
// rename after the adder's own rebuild put the group in, renames no cache
// without it. The build reads the file service's state under
// FILE_LOCK_VEMOINFO once it has /etc/group open: the test holds that lock
// to keep the rebuild between its read and its rename.
TEST(GroupCache, ARebuildOvertakenByAnAddLeavesTheGroupIn)
{
    WriteSources();
    WriteFile("/usr/vemo/etc/smb.conf", "[global]\n\tsecurity = user\n\tworkgroup = WG\n");
    VEMO_GROUP_DB *db = group_db_open();
    ASSERT_NE(db, nullptr) << std::hex << VLIBCErrorStateCode();
    group_db_close(db);
    struct stat old;
    ASSERT_EQ(stat("/etc/group", &old), 0);

    ASSERT_EQ(VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_EXCLUSIVE, 0), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        VLIBCFileLockCloseAll();
        _exit(VEMOGroupDBRebuild() == 0 ? 0 : 1);
    }
    bool reading = false;
    for (int i = 0; i < 500 && !(reading = HoldsOpen(pid, old)); i++) usleep(10000);
    EXPECT_TRUE(reading);

    // As a tool adds a group, after a line: /etc/group is written anew, the
    // rebuild goes on reading the file it has open. The adder's lookup
    // rebuilds and finds it.
    ASSERT_EQ(VLIBCFileLock(FILE_LOCK_GR | FILE_LOCK_EXCLUSIVE, 10), 0);
    EXPECT_EQ(VLIBCFileAddLine("/etc/group", "users:", "added:x:30000:alice", FILE_INSERT_AFTER | FILE_MATCH_START), 1);
    VLIBCFileUnlock(FILE_LOCK_GR);
    db = group_db_open();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(group_db_check_exists(db, "ADDED", 5, nullptr, 0), 1);
    group_db_close(db);

    VLIBCFileUnlock(FILE_LOCK_VEMOINFO);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // What is in place now, read as stored.
    for (const char *kind : {"name", "id"}) {
        BdbHandle *live = VLIBCBdbOpen(GroupCacheFile(kind).c_str(), O_RDONLY, strcmp(kind, "id") == 0);
        ASSERT_NE(live, nullptr) << kind;
        const std::string key = strcmp(kind, "id") == 0 ? std::string("0000000000030000", 17) : Key("ADDED");
        EXPECT_NE(Value(live, key), "<missing>") << kind;
        VLIBCBdbClose(live);
    }
}

TEST(GroupCache, MembersInTheirStoredSpelling)
{
    Sources s;
    s.passwd += "Bob2:x:1028:100::/:/bin/sh\n";
    s.group =
        "staff:x:100:alice,Bob,nobody,ghost\n"
        "empty:x:101:\n"
        "mixed:x:102:alice,@admins,bob2\n";
    s.groupDesc = "staff:The staff\nno colon here\n";
    WriteSources(s);
    SyslogCapture log;
    VEMO_GROUP_DB *db = group_db_open();
    ASSERT_NE(db, nullptr) << std::hex << VLIBCErrorStateCode();
    EXPECT_EQ(Value(db->pName, Key("STAFF")), "staff:x:100:alice,bob");
    EXPECT_EQ(Value(db->pName, Key("EMPTY")), "empty:x:101:");
    // A member written as a group is dropped; the rest is stored.
    EXPECT_EQ(Value(db->pName, Key("MIXED")), "mixed:x:102:alice,Bob2");
    EXPECT_EQ(Value(db->pId, std::string("0000000000000100", 17)), "STAFF");
    EXPECT_EQ(Value(db->pDesc, Key("STAFF")), "staff:The staff");
    EXPECT_TRUE(log.Contains("/etc/group_desc format error, line 2"));
    group_db_close(db);
    for (const char *kind : kGroupKinds) {
        struct stat st;
        ASSERT_EQ(stat(GroupCacheFile(kind).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_TRUE(DbVerifies(GroupCacheFile(kind))) << kind;
    }
}

TEST(GroupCache, GidIndexFromTheMarkerOrTheHighestGid)
{
    struct Case {
        std::string marker;
        uint32_t stored;
    } cases[] = {
        {"#$_@GID__INDEX@_$70000$\n", 70000},
        {"#$_@GID__INDEX@_$100000$\n", 1500},
        {"", 1500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.marker);
        Sources s;
        s.group = c.marker + "users:x:100:\nhigh:x:1500:\n";
        WriteSources(s);
        ASSERT_EQ(VEMOGroupDBRebuild(), 0);
        VEMO_GROUP_DB *db = group_db_open();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(CurrentGid(db), c.stored);
        group_db_close(db);
    }
}

TEST(GroupCache, RebuildsOnADescriptionChangeAndFailsWithoutOne)
{
    WriteSources();
    VEMO_GROUP_DB *db = group_db_open();
    ASSERT_NE(db, nullptr);
    group_db_close(db);
    ino_t before = Inode(GroupCacheFile("desc"));
    Touch("/etc/group_desc");
    db = group_db_open();
    ASSERT_NE(db, nullptr);
    group_db_close(db);
    ino_t after = Inode(GroupCacheFile("desc"));
    EXPECT_NE(after, before);

    // Without /etc/group_desc every build fails; the live files stay.
    RemoveTree("/etc/group_desc");
    EXPECT_EQ(VEMOGroupDBRebuild(), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
    EXPECT_EQ(Inode(GroupCacheFile("desc")), after);
    for (const std::string &name : ListDir("/tmp")) EXPECT_EQ(name.find("tmp"), std::string::npos) << name;

    // With no cache at all, the open fails.
    for (const char *kind : kGroupKinds) RemoveTree(GroupCacheFile(kind));
    EXPECT_EQ(group_db_open(), nullptr);
}

// A line of /etc/group or /etc/group_desc that cannot be taken (a Latin-1
// name, a name of 600 characters, a name with a NUL byte, a gid that is no
// number) costs that line
// alone, logged by path and number; a member that cannot be taken costs
// only that member. The rest builds, also over a cache that is there already
// (the group removed in the same edit is gone).
TEST(GroupCache, ALineThatCannotBeTakenIsSkippedAndTheRestBuilds)
{
    const std::string latin1 = "caf\xe9", long600(600, 'g');
    struct Case {
        const char *path;
        std::string Sources::*text;
        std::string bad;
        std::string hidden;  // a part of the line the log must not show
    } cases[] = {
        {"/etc/group", &Sources::group, latin1 + ":x:103:alice", latin1},
        {"/etc/group", &Sources::group, long600 + ":x:103:alice", long600.substr(0, 40)},
        {"/etc/group", &Sources::group, "odd:x:xyz:alice", "odd"},
        {"/etc/group_desc", &Sources::groupDesc, latin1 + ":a description", latin1},
        {"/etc/group_desc", &Sources::groupDesc, long600 + ":a description", long600.substr(0, 40)},
        // A name with a NUL byte: stored as the name cut there, it would
        // stand for the group of that name.
        {"/etc/group", &Sources::group, std::string("users\0evil", 10) + ":x:103:bob", "evil"},
        {"/etc/group_desc", &Sources::groupDesc, std::string("users\0evil", 10) + ":a description", "evil"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + ": " + c.bad.substr(0, 20));
        for (const char *kind : kGroupKinds) unlink(GroupCacheFile(kind).c_str());
        Sources before;
        before.group = "users:x:100:alice\nold:x:104:\nstaff:x:101:alice,bob\n";
        WriteSources(before);
        VEMO_GROUP_DB *db = group_db_open();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(Value(db->pName, Key("OLD")), "old:x:104:");
        group_db_close(db);

        Sources after;
        after.group = "users:x:100:alice\nstaff:x:101:alice,bob,j\xf6rg," + long600 + "\n";
        after.groupDesc = "users:System default group\nstaff:The staff\n";
        std::string &text = after.*c.text;
        text.insert(text.find('\n') + 1, c.bad + "\n");
        WriteSources(after);
        Touch("/etc/group", 20);
        Touch("/etc/group_desc", 30);
        SyslogCapture log;
        db = group_db_open();
        ASSERT_NE(db, nullptr) << std::hex << VLIBCErrorStateCode();
        EXPECT_EQ(Value(db->pName, Key("USERS")), "users:x:100:alice");
        // The members that cannot be users are dropped, the group kept.
        EXPECT_EQ(Value(db->pName, Key("STAFF")), "staff:x:101:alice,bob");
        EXPECT_EQ(Value(db->pId, std::string("0000000000000101", 17)), "STAFF");
        EXPECT_EQ(Value(db->pDesc, Key("STAFF")), "staff:The staff");
        EXPECT_EQ(Value(db->pDesc, Key("USERS")), "users:System default group");
        EXPECT_EQ(Value(db->pName, Key("OLD")), "<missing>");
        group_db_close(db);
        EXPECT_TRUE(log.Contains(std::string(c.path) + " line 2 skipped")) << log.Joined();
        const std::string staffLine = c.text == &Sources::group ? "3" : "2";
        EXPECT_TRUE(
            log.Contains("/etc/group line " + staffLine + ": a member that is not UTF-8 or too long is dropped"));
        EXPECT_FALSE(log.Contains(c.hidden)) << log.Joined();
    }
}

TEST(GroupCache, LdapGroupsWhileBound)
{
    WriteSources();
    WriteFile("/etc/vemoinfo.conf", "ldapbinded=yes\n");
    WriteFile("/usr/vemo/etc/private/ldap_group", "Devs@corp:cn=x\n");
    WriteFile("/usr/vemo/etc/private/ldap_user", "");
    FakeTool logset = InstallFakeTool("/usr/vemo/bin/vemologset1");
    VEMO_GROUP_DB *db = group_db_open();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(Value(db->pName, Key("DEVS@CORP")), "Devs@corp:x:-1:");
    group_db_close(db);
    EXPECT_TRUE(logset.Calls().empty());
}
