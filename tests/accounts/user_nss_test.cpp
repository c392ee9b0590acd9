// Domain and LDAP users through the C library's name service (passwd and
// shadow lines read through "files"), and the expiry test on a fixed clock.
#include <stdlib.h>
#include <time.h>

#include <string>

#include "accounts_fixture.h"
#include "testkit.h"
#include "vemo_user.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace accounts_test;

VEMO_TEST_FIXED_CLOCK();

static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// 2026-01-01 00:00:00 UTC is day 20454.
constexpr long long kDay = 20454;

}  // namespace

TEST(UserNss, DomainAndLdapUsersWithTheirShadowRecords)
{
    FreezeClock(kDay * 86400 + 3600);
    Sources s;
    s.passwd +=
        "DOM\\alice:x:200001:200000:Alice A:/home/dom:/bin/sh\n"
        "alice@corp:x:300001:300000:Alice L:/home/ldap:/bin/false\n";
    // Changed today with a minimum age of 1: no change yet.
    s.shadow += "DOM\\alice:$6$d$h:" + std::to_string(kDay) + ":1:99999::::\n";
    WriteSources(s);

    VEMOUSER *user = nullptr;
    ASSERT_EQ(user_get("DOM\\alice", &user), 0) << std::hex << VLIBCErrorStateCode();
    EXPECT_EQ(std::string(user->szName), "DOM\\alice");
    EXPECT_EQ(std::string(user->szPasswd), "$6$d$h");
    EXPECT_EQ(user->uid, 200001u);
    EXPECT_EQ(std::string(user->szFullName), "Alice A");
    EXPECT_EQ(user->type, VEMO_USER_DOMAIN);
    EXPECT_EQ(user->blNoChange, 1);
    EXPECT_EQ(user->expireDay, -1);
    user_free(user);

    // No shadow record: no hash, never expires, may change.
    user = nullptr;
    ASSERT_EQ(user_get("alice@corp", &user), 0);
    EXPECT_EQ(user->type, VEMO_USER_LDAP);
    EXPECT_EQ(std::string(user->szPasswd), "");
    EXPECT_EQ(user->blNoChange, 0);
    EXPECT_EQ(user->expireDay, -1);
    user_free(user);

    // A uid the cache lacks is answered by the name service.
    user = nullptr;
    ASSERT_EQ(user_get_by_uid(300001, &user), 0);
    EXPECT_EQ(std::string(user->szName), "alice@corp");
    user_free(user);

    // The day after the minimum age has passed the password may change.
    FreezeClock((kDay + 2) * 86400);
    user = nullptr;
    ASSERT_EQ(user_get("DOM\\alice", &user), 0);
    EXPECT_EQ(user->blNoChange, 0);
    user_free(user);
}

// The minimum age counts from today's day number, also past 2038.
TEST(UserNss, NoChangeFlagByTheDayOfTheClock)
{
    Sources s;
    s.passwd += "DOM\\alice:x:200001:200000:Alice A:/home/dom:/bin/sh\n";
    const struct {
        long long today;  // days since 1970
        long long changed;
        int noChange;
    } cases[] = {
        // 2026-01-01
        {kDay, kDay, 1},
        {kDay, kDay - 1, 0},
        // 2040-01-01, past what a 32-bit time_t holds
        {25567, 25567, 1},
        {25567, 25566, 0},
        {25567, kDay, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.today) + " " + std::to_string(c.changed));
        FreezeClock(c.today * 86400 + 3600);
        Sources day = s;
        day.shadow += "DOM\\alice:$6$d$h:" + std::to_string(c.changed) + ":1:99999::::\n";
        WriteSources(day);
        VEMOUSER *user = nullptr;
        ASSERT_EQ(user_get("DOM\\alice", &user), 0) << std::hex << VLIBCErrorStateCode();
        EXPECT_EQ(user->blNoChange, c.noChange);
        user_free(user);
    }
}

TEST(UserExpiry, EndsAtTheLocalMidnightOfTheZone)
{
    WriteFile("/etc/TZ", "CST-8\n");
    // Day kDay ends at local midnight: (kDay + 1) * 86400 - 8 hours in UTC.
    long long end = (kDay + 1) * 86400 - 8 * 3600;
    FreezeClock(end - 1);
    EXPECT_EQ(user_check_expired(static_cast<int>(kDay)), 0);
    FreezeClock(end);
    EXPECT_EQ(user_check_expired(static_cast<int>(kDay)), 1);
    EXPECT_EQ(user_check_expired(-1), 0);
    EXPECT_EQ(user_check_expired(0), 1);

    // Without the newline the zone is not applied (UTC here).
    WriteFile("/etc/TZ", "CST-8");
    unsetenv("TZ");
    SyslogCapture log;
    EXPECT_EQ(user_check_expired(static_cast<int>(kDay)), 0);
    EXPECT_TRUE(log.Contains("Failed to set environment variable: TZ"));
}

// Days whose end lies past what a 32-bit time_t holds, at the last second
// it holds (2038-01-19 03:14:07 UTC).
TEST(UserExpiry, DaysPast2038)
{
    WriteFile("/etc/TZ", "CST-8\n");
    FreezeClock(2147483647LL);
    const struct {
        int day;
        int expired;
    } cases[] = {{24854, 1}, {24855, 0}, {24856, 0}, {30000, 0}, {2147483647, 0}};
    for (const auto &c : cases) EXPECT_EQ(user_check_expired(c.day), c.expired) << c.day;
}

TEST(UserExpiry, ByName)
{
    FreezeClock(kDay * 86400);
    WriteFile("/etc/TZ", "UTC0\n");
    Sources s;
    s.shadow = "alice:$6$s$h:15000:::::" + std::to_string(kDay - 1) + ":\nbob:$6$t$k:15000:0:99999:7:::\n";
    WriteSources(s);
    EXPECT_EQ(user_check_expired_by_name("alice"), 1);
    EXPECT_EQ(user_check_expired_by_name("bob"), 0);
    EXPECT_EQ(user_check_expired_by_name("nobody-here"), -1);
    EXPECT_EQ(user_check_expired_by_name(nullptr), -1);
}
