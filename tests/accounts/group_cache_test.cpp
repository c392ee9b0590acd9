// The local group cache on fixture /etc/group and /etc/group_desc.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "accounts_fixture.h"
#include "testkit.h"
#include "vemo_group.h"
#include "vlibc_bdb.h"
#include "vlibc_error.h"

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

TEST(GroupCache, BadGidEndsTheBuild)
{
    Sources s;
    s.group = "users:x:100:\nodd:x:xyz:\n";
    WriteSources(s);
    EXPECT_EQ(group_db_open(), nullptr);
    EXPECT_FALSE(Exists(GroupCacheFile("name")));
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
