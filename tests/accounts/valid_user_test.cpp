// Valid-user lists against fixture user and group caches, the Samba state
// of smb.conf and a domain user database made with the sqlite3 tool.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "accounts_fixture.h"
#include "testkit.h"
#include "vemo_valid_user.h"
#include "vlibc_bdb.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace accounts_test;

static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

VEMO_TEST_FIXED_CLOCK();

namespace {

// The two states differ just in the security line: "domain" when joined, "user" when not. Samba is
// marked as running in both, so a change in the results comes from that line alone.
void InDomain(bool joined)
{
    WriteFile("/usr/vemo/etc/smb.conf",
              std::string("[global]\n\tworkgroup=DOM\n\tsecurity=") + (joined ? "domain" : "user") + "\n");
    WriteFile("/etc/vemoinfo.conf", "runsamba=\"yes\"\n");
}

// Makes a table named after the domain with one row. The row's capital A differs from the
// spellings the tests ask for, so an answer shows whether the stored spelling came back. CREATE
// TABLE fails on a table that exists, so a second call on the same database would fail the
// assertion.
void DomainUserDb()
{
    MakeDirs("/usr/vemo/etc/private");
    std::string cmd = std::string("sqlite3 ") + VEMO_DOMAIN_USER_DB +
                      " \"CREATE TABLE DOM(Name TEXT); INSERT INTO DOM VALUES('DOM\\Alice');\"";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

// Writes "#VEMO@EXPIRE@TIME" into the user cache's name file.
void ExpireTime(uint32_t when)
{
    // There is no O_CREAT here, so the cache file must exist already; the tests open and close a
    // Caches first to have it built.
    BdbHandle *db = VLIBCBdbOpen(UserCacheFile("name").c_str(), O_RDWR, 0);
    ASSERT_NE(db, nullptr);
    // The time is stored low byte first, whatever the host's byte order: 1700000000 is 0x6553F100
    // and becomes 00 F1 53 65.
    unsigned char b[4] = {static_cast<unsigned char>(when), static_cast<unsigned char>(when >> 8),
                          static_cast<unsigned char>(when >> 16), static_cast<unsigned char>(when >> 24)};
    // sizeof takes in the key's terminating NUL, so the NUL is part of the stored key.
    ASSERT_EQ(VLIBCBdbSet(db, VEMO_BDB_KEY_EXPIRE_TIME, sizeof VEMO_BDB_KEY_EXPIRE_TIME, b, 4), 0);
    VLIBCBdbClose(db);
}

// Holds the open caches for one scope, which lets a test close them before it changes the files
// and open them again after. Without withGroups the group handle stays null, and the list call is
// then given that null.
struct Caches {
    VEMO_USER_DB *users = nullptr;
    VEMO_GROUP_DB *groups = nullptr;
    Caches(bool withGroups)
    {
        users = user_db_open();
        if (withGroups) groups = group_db_open();
    }
    ~Caches()
    {
        user_db_close(users);
        group_db_close(groups);
    }
};

// The normalised list, or "<-1 0xCODE>".
std::string Normalised(const std::string &list, Caches &c)
{
    // Starts as null because free runs on the failure path too.
    char *out = nullptr;
    size_t cb = 0;
    std::string result;
    if (VEMOUserGetValidUserList2(list.c_str(), &out, &cb, c.groups, c.users) != 0) {
        char code[32];
        snprintf(code, sizeof code, "<-1 0x%04X>", VLIBCErrorStateCode());
        result = code;
    } else {
        result = out;
    }
    free(out);
    return result;
}

}  // namespace

TEST(ValidUserList, NormalisesNamesAndGroups)
{
    Sources s;
    // The capital C is stored in the account, so "carol" in a list must come back as "Carol".
    s.passwd += "Carol:x:1030:100::/:/bin/sh\n";
    s.group = "Users:x:100:alice\n";
    WriteSources(s);
    InDomain(false);
    // Opened after the sources and smb.conf are written, since the caches are built from what the
    // files hold at that time.
    Caches withGroups(true), usersOnly(false);
    ASSERT_NE(withGroups.users, nullptr);
    ASSERT_NE(withGroups.groups, nullptr);
    struct Case {
        std::string list;
        bool groups;
        std::string out;
    } cases[] = {
        {"Alice,alice,ALICE", true, "alice"},
        {"carol,bob,ghost", true, "Carol,bob"},
        {",,nobody,NoBody,NOBODY", true, ""},
        {"", false, ""},
        {"@Users,alice", true, "@Users,alice"},
        {"@ghosts,alice", true, "alice"},
        {"@Users", false, "<-1 0x4000>"},
        {"DOM\\alice,bob", true, "bob"},
        {" alice", true, ""},
    };
    // Names keep the order of the list and lose repeats and unknowns: "carol,bob,ghost" gives
    // "Carol,bob". A leading space counts as part of the name, so " alice" matches nobody. A group
    // name without group caches fails the whole call, while an empty list needs none.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(Normalised(c.list, c.groups ? withGroups : usersOnly), c.out);
    }
}

TEST(ValidUserList, TheUsersGroupAsTheShareReaderExpectsIt)
{
    WriteSources();
    Caches c(true);
    // The answer is in lower case here, unlike the test above, whose own group file spells the
    // group "Users".
    EXPECT_EQ(Normalised("@Users", c), "@users");
}

TEST(ValidUserList, DomainUsersWhileJoined)
{
    WriteSources();
    InDomain(true);
    DomainUserDb();
    {
        // No expire record: the cache is stale for domain names, which are
        // kept as written.
        Caches c(false);
        EXPECT_EQ(Normalised("DOM\\alice,DOM\\ghost,bob", c), "DOM\\alice,DOM\\ghost,bob");
    }
    // With a record of the present time the cache is fresh, so domain names are now looked up: the
    // known one takes its stored spelling and the ghost drops out.
    ExpireTime(static_cast<uint32_t>(time(nullptr)));
    {
        Caches c(false);
        EXPECT_EQ(Normalised("dom\\ALICE,DOM\\ghost,bob", c), "DOM\\Alice,bob");
    }
    // A time far in the past or in the future is stale.
    ExpireTime(static_cast<uint32_t>(time(nullptr)) + 3600);
    {
        Caches c(false);
        // The ghost would be dropped by a fresh cache; that it is kept shows the cache was taken
        // as stale.
        EXPECT_EQ(Normalised("DOM\\ghost", c), "DOM\\ghost");
    }
}

// A cache's domain data is fresh for 300 seconds after its stored time by
// the clock, also past what a 32-bit time_t holds; a time ahead is stale.
TEST(DomainCacheAge, FreshForFiveMinutesByTheClock)
{
    WriteSources();
    {
        // Opened and closed at once, just to have the name file built for ExpireTime.
        Caches built(false);
    }
    const struct {
        long long now;
        // Unsigned, so that 2208988800 fits, which is above the signed limit of 2147483647.
        uint32_t stored;
        int stale;
    } cases[] = {
        {1700000000, 1700000000u, 0}, {1700000000, 1699999700u, 0}, {1700000000, 1699999699u, 1},
        {1700000000, 1700000001u, 1}, {2208988800, 2208988800u, 0}, {2208988800, 2208988500u, 0},
        {2208988800, 2208988499u, 1}, {2208988800, 1700000000u, 1},
    };
    // The limit itself is still fresh: 1700000000 - 1699999700 is 300 and passes, one second more
    // is stale. A stored time one second ahead is stale as well.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.now) + " " + std::to_string(c.stored));
        FreezeClock(c.now);
        ExpireTime(c.stored);
        BdbHandle *db = VLIBCBdbOpen(UserCacheFile("name").c_str(), O_RDONLY, 0);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(wins_bdb_is_need_to_rebuild(db), c.stale);
        VLIBCBdbClose(db);
    }
}

TEST(StoredSpelling, LookupsAndTheirArguments)
{
    WriteSources();
    DomainUserDb();
    char out[64];
    ASSERT_EQ(USERGetRealUsername("ALICE", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), "alice");
    // The buffer still holds "alice" from the call before, so the empty string expected next shows
    // that a failed lookup clears it.
    EXPECT_EQ(USERGetRealUsername("ghost", out, sizeof out), -1);
    EXPECT_EQ(std::string(out), "");
    ASSERT_EQ(USERGetRealUsername("dom\\alice", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), "DOM\\Alice");
    EXPECT_EQ(USERGetRealUsername("OTHER\\alice", out, sizeof out), -1);

    SyslogCapture log;
    EXPECT_EQ(USERGetRealUsername("alice", nullptr, 0), -1);
    EXPECT_TRUE(log.Contains("USERGetRealUsername Input NULL"));

    VEMO_USER_DB *db = user_db_open();
    ASSERT_NE(db, nullptr);
    // A null buffer of size 0 asks only whether the user exists.
    EXPECT_EQ(user_db_check_exists(db, "BOB", 3, nullptr, 0), 1);
    EXPECT_EQ(user_db_check_exists(db, "GHOST", 5, nullptr, 0), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_USER_NOT_FOUND);
    // "alice" needs 6 bytes with its NUL, so an existing user is answered with 0 when the buffer
    // is too small.
    char tiny[3];
    EXPECT_EQ(user_db_check_exists(db, "ALICE", 5, tiny, sizeof tiny), 0);
    user_db_close(db);

    // A table name or user name with a quote stays a value of the query.
    sqlite3 *sql = nullptr;
    ASSERT_EQ(sqlite3_open_v2(VEMO_DOMAIN_USER_DB, &sql, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Pasted into the query text, this name would make the condition true for each row and be
    // found; as a value it matches none.
    EXPECT_EQ(wins_db_check_domain_user_exist(sql, "DOM\\x' OR '1'='1", out, sizeof out), 0);
    EXPECT_EQ(wins_db_check_domain_user_exist(sql, "alice", out, sizeof out), 0);
    // A buffer of size 0 is a bad argument and gives -1, apart from the 0 of a user that is not
    // there.
    EXPECT_EQ(wins_db_check_domain_user_exist(sql, "DOM\\alice", out, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    sqlite3_close(sql);
}
