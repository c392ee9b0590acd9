// The user-home check: which paths lie in whose home, the share and account
// checks, the result block, and when the home service is enabled.
#include <unistd.h>

#include <string>

#include "../shares/shares_fixture.h"
#include "testkit.h"
#include "vemo_service_home.h"
#include "vlibc_error.h"

using namespace vemo::test;

// Exercises the check that tells whose home a path lies in, and the switch that says whether the
// home service is enabled. Fixture first rewrites the accounts, the shares, vemoinfo.conf and the
// /var/services/homes link; a path test then reads the outcome in two places, the return value and
// the result block handed back through pResult. The two are independent: an answer of 0 can still
// come with a filled block. The caller owns the block, may pass it in again for a later call, and
// releases it with service_home_check_result_free.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// symlink fails if the name is taken, so both kinds of leftover go first: unlink removes a link
// but fails on a folder, and RemoveTree takes the real folder that the row without a link makes.
// The target need not exist.
void HomesLink(const std::string &target)
{
    MakeDirs("/var/services");
    unlink("/var/services/homes");
    RemoveTree("/var/services/homes");
    ASSERT_EQ(symlink(target.c_str(), "/var/services/homes"), 0);
}

// Accounts (alice, bob, carol with homes under /var/services/homes), the
// homes share at /volume1/homes and an enabled home service.
void Fixture(const std::string &info = "userHomeEnable=\"yes\"\n")
{
    // Both extra accounts exist for the account check: dave's home is outside /var/services/homes,
    // and erin's is inside it but her account has run out.
    shares_test::WriteAccounts(
        "dave:x:1029:100::/volume1/elsewhere/dave:/bin/sh\n"
        "erin:x:1030:100::/var/services/homes/erin:/bin/sh\n");
    // The eighth shadow field is the expiry day counted from the epoch. Erin's 100 is long past,
    // while the others leave it empty and never expire.
    WriteFile("/etc/shadow",
              "alice:*:15000::::::\nbob:*:15000::::::\ncarol:*:15000::::::\ndave:*:15000::::::\n"
              "erin:*:15000:::::100:\n",
              0600);
    shares_test::WriteSmbConf(shares_test::Section("homes", "/volume1/homes") +
                              shares_test::Section("photo", "/volume1/photo"));
    // The whole file is replaced, so a switch that info does not name is off, the one for domain
    // homes included.
    WriteFile("/etc/vemoinfo.conf", info);
    HomesLink("/volume1/homes");
}

}  // namespace

// With both checks off only the text of the path decides, so CORP's bob needs no account. In
// @DH-CORP/12/bob-34 the domain is CORP and the last dash splits off the number, which is why
// bob-smith-7 yields bob-smith. The number folder and the suffix must be digits throughout: x12,
// 12x and 34x are all refused.
TEST(HomePathCheck, LayoutsWithoutChecks)
{
    Fixture();
    struct Case {
        const char *path;
        int answer;
        const char *user;  // nullptr: no result block
        const char *home;
        int type;
    } cases[] = {
        {"/volume1/homes/alice/photos/a.jpg", 1, "alice", "/var/services/homes/alice", 1},
        {"/volume1/homes/alice", 1, "alice", "/var/services/homes/alice", 1},
        {"/volume1//homes///alice/", 1, "alice", "/var/services/homes/alice", 1},
        {"/volume1/homes", 0, nullptr, nullptr, 0},
        {"/volume1", 0, nullptr, nullptr, 0},
        {"/var/services/homes/alice/x", 1, "alice", "/var/services/homes/alice", 1},
        {"/var/services/homes", 0, nullptr, nullptr, 0},
        {"/volumeUSB1/usbshare1/homes/alice/x", 1, "alice", "/var/services/homes/alice", 1},
        {"/volume1/homes/@DH-CORP/12/bob-34/doc", 1, "CORP\\bob", "/var/services/homes/@DH-CORP/12/bob-34", 2},
        {"/volume1/homes/@LH-CORP/12/bob-34/doc", 1, "bob@CORP", "/var/services/homes/@LH-CORP/12/bob-34", 8},
        {"/volume1/homes/@DH-CORP/3/bob-smith-7", 1, "CORP\\bob-smith", "/var/services/homes/@DH-CORP/3/bob-smith-7",
         2},
        {"/volume1/homes/@DH-CORP/x12/bob-34", 0, nullptr, nullptr, 0},
        {"/volume1/homes/@DH-CORP/12x/bob-34", 0, nullptr, nullptr, 0},
        {"/volume1/homes/@DH-CORP/12/bob-34x", 0, nullptr, nullptr, 0},
        {"/volume1/homes/@DH-CORP/12/bob", 0, nullptr, nullptr, 0},
        {"/volume1/homes/@DH-CORP/12/-34", 0, nullptr, nullptr, 0},
        {"/volume1/homes/@DH-/12/bob-34", 0, nullptr, nullptr, 0},
        {"/volume1/homes/@DH-CORP/12", 0, nullptr, nullptr, 0},
        // Not the homes share, but a user name is derived: 0 with a block.
        {"/volume1/share/alice", 0, "alice", "/var/services/homes/alice", 1},
        {"/tmp/a/alice", 0, nullptr, nullptr, 0},
        {"/tmp/a/b/alice", 0, "alice", "/var/services/homes/alice", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // A null start in each row lets the rows without a user prove that the call made no block.
        SERVICE_HOME_CHECK_RESULT *pResult = nullptr;
        EXPECT_EQ(service_home_path_check(c.path, 0, 0, &pResult), c.answer);
        if (!c.user) {
            EXPECT_EQ(pResult, nullptr);
            continue;
        }
        // The lines below dereference the block, so a null has to end the test here.
        ASSERT_NE(pResult, nullptr);
        EXPECT_STREQ(pResult->szUserName, c.user);
        EXPECT_STREQ(pResult->szHomePath, c.home);
        EXPECT_EQ(pResult->userType, c.type);
        EXPECT_EQ(pResult->blCheckShare, 0);
        EXPECT_EQ(pResult->blCheckUser, 0);
        // The texts lie inside the block.
        const char *pBegin = reinterpret_cast<const char *>(pResult);
        EXPECT_GT(pResult->szUserName, pBegin);
        // The added 1 counts the terminator, so the end of the text may touch the end of the block
        // but not pass it.
        EXPECT_LE(pResult->szHomePath + strlen(pResult->szHomePath) + 1, pBegin + pResult->cbSize);
        service_home_check_result_free(pResult);
    }
}

// Each row gets a block, even where the answer is 0. For /volume1/homes/dave/x the path yields
// /var/services/homes/dave, but the account says /volume1/elsewhere/dave, so the account check
// fails. The two /volume2 rows differ only in the share flag, which alone turns the 1 into a 0.
TEST(HomePathCheck, ShareAndAccountChecks)
{
    Fixture();
    struct Case {
        const char *path;
        int checkShare, checkUser;
        int answer;
        int expired;
    } cases[] = {
        {"/volume1/homes/alice/x", 1, 1, 1, 0},
        {"/var/services/homes/alice/x", 1, 1, 1, 0},
        // The share check compares with the homes share's folder.
        {"/volume2/homes/alice/x", 1, 0, 0, 0},
        {"/volume2/homes/alice/x", 0, 0, 1, 0},
        {"/volume1/homes/ghost/x", 0, 1, 0, 0},  // unknown user: 0, not -1
        {"/volume1/homes/dave/x", 0, 1, 0, 0},   // home elsewhere
        {"/volume1/homes/erin/x", 0, 1, 1, 1},   // expired, still her home
        {"/volume1/homes/@DH-CORP/1/nobody-2/x", 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.checkShare) + std::to_string(c.checkUser));
        SERVICE_HOME_CHECK_RESULT *pResult = nullptr;
        EXPECT_EQ(service_home_path_check(c.path, c.checkShare, c.checkUser, &pResult), c.answer);
        ASSERT_NE(pResult, nullptr);
        EXPECT_EQ(pResult->blExpired, c.expired);
        EXPECT_EQ(pResult->blCheckShare, c.checkShare);
        EXPECT_EQ(pResult->blCheckUser, c.checkUser);
        // The domain home service is not switched on.
        EXPECT_EQ(pResult->blHomeEnabled, pResult->userType == 1 ? 1 : 0);
        service_home_check_result_free(pResult);
    }

    // Without a homes share nothing is inside it.
    shares_test::WriteSmbConf(shares_test::Section("photo", "/volume1/photo"));
    // The share database goes together with the smb.conf entry, so that no earlier record of homes
    // can answer the lookup.
    unlink(VEMO_SHARE_DB_PATH);
    SERVICE_HOME_CHECK_RESULT *pResult = nullptr;
    EXPECT_EQ(service_home_path_check("/volume1/homes/alice/x", 1, 0, &pResult), 0);
    ASSERT_NE(pResult, nullptr);
    EXPECT_STREQ(pResult->szUserName, "alice");
    // A block already there is reused and grown for a longer name.
    EXPECT_EQ(service_home_path_check("/volume1/homes/@LH-EXAMPLE.COM/5/a-much-longer-user-name-6/x", 0, 0, &pResult),
              1);
    EXPECT_STREQ(pResult->szUserName, "a-much-longer-user-name@EXAMPLE.COM");
    EXPECT_STREQ(pResult->szHomePath, "/var/services/homes/@LH-EXAMPLE.COM/5/a-much-longer-user-name-6");
    service_home_check_result_free(pResult);
}

// The homes share exists and the path lies in it, so the 0 can only come from the switch. The same
// path without the share check gives 1.
TEST(HomePathCheck, DisabledServiceFailsOnlyTheShareCheck)
{
    Fixture("userHomeEnable=\"no\"\n");
    SERVICE_HOME_CHECK_RESULT *pResult = nullptr;
    EXPECT_EQ(service_home_path_check("/volume1/homes/alice/x", 1, 0, &pResult), 0);
    ASSERT_NE(pResult, nullptr);
    EXPECT_EQ(pResult->blHomeEnabled, 0);
    EXPECT_EQ(service_home_path_check("/volume1/homes/alice/x", 0, 0, &pResult), 1);
    service_home_check_result_free(pResult);
}

TEST(HomePathCheck, BadArguments)
{
    Fixture();
    SERVICE_HOME_CHECK_RESULT *pResult = nullptr;
    SyslogCapture log;
    // The cast is needed because the braced list must have one element type, and a bare nullptr
    // has another type than the strings.
    for (const char *path : {static_cast<const char *>(nullptr), "volume1/homes/alice/x", ""}) {
        // Clearing the code makes each round prove that its own call set it.
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(service_home_path_check(path, 0, 0, &pResult), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    }
    EXPECT_EQ(service_home_path_check("/volume1/homes/alice/x", 0, 0, nullptr), -1);
    // The log texts are compared to the letter, odd spelling included, so rewording a message or
    // changing how its condition is printed breaks these lines.
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szPath)=[0]"));
    EXPECT_TRUE(log.Contains("Invaild Argument ('/' == *szPath)=[0]"));
    EXPECT_TRUE(log.Contains("Invaild Argument (NULL != ppResult)=[0]"));
    // 21 characters of prefix and 4080 of filler make 4101, above the 4096 of PATH_MAX on Linux.
    const std::string tooLong = "/volume1/homes/alice/" + std::string(4080, 'x');
    EXPECT_EQ(service_home_path_check(tooLong.c_str(), 0, 0, &pResult), -1);
    EXPECT_EQ(pResult, nullptr);

    // The table holds a user name but no home path, and one without the other is not enough to
    // build a block.
    SzHash *pConf = VLIBCSzHashAlloc(512);
    VLIBCSzHashSetValue(&pConf, SZK_SERVICE_HOME_USER_NAME, "alice");
    EXPECT_EQ(service_home_check_result_alloc(&pResult, pConf), -1);  // no home path
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(service_home_check_result_alloc(&pResult, nullptr), -1);
    EXPECT_EQ(pResult, nullptr);
    VLIBCSzHashFree(pConf);
    // Null must be accepted; returning at all is the pass.
    service_home_check_result_free(nullptr);
}

// Type 1 needs userHomeEnable, in either letter case; types 2 and 8 each need a switch of their
// own as well. For type 1 the uids 1, 1023 and 1025 are refused while 0, 1024 and 1026 pass. Type
// 8 passes with uid 5, so that limit does not hold there.
TEST(HomeServiceEnabled, SwitchesLinkAndUids)
{
    struct Case {
        const char *info;
        const char *link;  // nullptr: a plain folder
        int type;
        int uid;  // -1: none given
        int answer;
    } cases[] = {
        {"userHomeEnable=\"yes\"\n", "/volume1/homes", 1, -1, 1},
        {"userHomeEnable=\"YES\"\n", "/volume1/homes", 1, 1026, 1},
        {"userHomeEnable=\"yes\"\n", "/volume1/homes", 1, 1025, 0},
        {"userHomeEnable=\"yes\"\n", "/volume1/homes", 1, 1023, 0},
        {"userHomeEnable=\"yes\"\n", "/volume1/homes", 1, 1, 0},
        {"userHomeEnable=\"yes\"\n", "/volume1/homes", 1, 0, 1},
        {"userHomeEnable=\"yes\"\n", "/volume1/homes", 1, 1024, 1},
        {"userHomeEnable=\"yes\"\n", "/volume1/homes", 4, -1, 0},
        {"", "/volume1/homes", 1, -1, 0},
        {"userHomeEnable=\"no\"\n", "/volume1/homes", 1, -1, 0},
        {"userHomeEnable=\"yes\"\n", "/volume1/@fake_home_link", 1, -1, 0},
        {"userHomeEnable=\"yes\"\n", nullptr, 1, -1, 0},
        {"userHomeEnable=\"yes\"\n", "/volume1/homes", 2, -1, 0},
        {"userHomeEnable=\"yes\"\nenableduserhome=\"yes\"\n", "/volume1/homes", 2, -1, 1},
        {"userHomeEnable=\"yes\"\nenableduserhome=\"yes\"\n", "/volume1/homes", 8, -1, 0},
        {"userHomeEnable=\"yes\"\nenableluserhome=\"yes\"\n", "/volume1/homes", 8, 5, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.info) + " type " + std::to_string(c.type) + " uid " + std::to_string(c.uid));
        WriteFile("/etc/vemoinfo.conf", c.info);
        if (c.link) {
            HomesLink(c.link);
        } else {
            // The link left by the row before must go first, or the name would still be a link and
            // not the plain folder this row needs.
            unlink("/var/services/homes");
            MakeDirs("/var/services/homes");
        }
        // For -1 the cast gives 4294967295, but that value is not used, because a negative uid
        // passes a null pointer instead.
        const unsigned int uid = static_cast<unsigned int>(c.uid);
        EXPECT_EQ(service_user_home_is_enabled(c.type, c.uid < 0 ? nullptr : &uid), c.answer);
    }
}
