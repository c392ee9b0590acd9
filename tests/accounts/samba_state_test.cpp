// The Samba and domain state against fixture smb.conf, vemoinfo.conf and a
// fake wbinfo.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_samba_state.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// The functions under test read their Samba settings from this path, so a test changes the domain
// state by writing the file anew, and unlinks it to try the case of no configuration.
const char kSmbConf[] = "/usr/vemo/etc/smb.conf";

// The text in `global` must end in a newline, or the [homes] header would run on from its last
// line. [homes] is there so that a rewrite of [global] can be checked for leaving other sections
// alone.
void SmbConf(const std::string &global)
{
    WriteFile(kSmbConf, "[global]\n" + global + "[homes]\n\tpath=/volume1/homes\n");
}

// A wbinfo that answers from a case table written in shell; it records its
// arguments and whether lock_smb was held while it ran.
void Wbinfo(const std::string &cases)
{
    // A case matches on the first two arguments, for example "-D CORP"; a request with no case
    // prints to stderr and exits 1. The flock probe does not wait: if it cannot take the lock,
    // some other process has it and "held" is recorded. Each run adds one line to both record
    // files, so a test that checks them removes them first.
    WriteFile("/usr/vemo/bin/wbinfo",
              "#!/bin/sh\n"
              "echo \"$*\" >> /tmp/wbinfo.calls\n"
              "if /usr/bin/flock -n /tmp/lock/lock_smb true; then echo free; else echo held; fi "
              ">> /tmp/smblock\n"
              "case \"$1 $2\" in\n" +
                  cases + "\n*) echo 'failed' >&2; exit 1;;\nesac\n",
              0755);
}

// Finds the first "\tkey=" in the whole file, whatever its section, with no blanks around the
// equals sign. In "\tworkgroup=CORP\n" the tag is 11 characters and the newline is at 15, so 15 -
// 0 - 11 gives the 4 characters of CORP. A key that is absent gives "<missing>", which keeps it
// apart from a key with an empty value.
std::string SectionValue(const std::string &key)
{
    std::string conf = ReadFile(kSmbConf).value_or("");
    std::string tag = "\t" + key + "=";
    size_t at = conf.find(tag);
    if (at == std::string::npos) return "<missing>";
    size_t end = conf.find('\n', at);
    return conf.substr(at + tag.size(), end - at - tag.size());
}

}  // namespace

// Security "ads" takes the name from the realm and "domain" takes it from the workgroup, both with
// the domain flag at 1. The value is compared by case: "ADS" counts as no domain and yields the
// workgroup even though a realm is set. With "ads" and no realm the call fails; it does not fall
// back to the workgroup.
TEST(WINIQuery1, ReadsTheRealmOrWorkgroupAndTheDomainRole)
{
    struct Case {
        std::string global;
        int ret;
        std::string name;
        int inDomain;
        // Null in the rows that succeed, where it is not read.
        const char *logged;
    } cases[] = {
        {"\tsecurity = ads\n\trealm = CORP.EXAMPLE.COM\n\tworkgroup = CORP\n", 0, "CORP.EXAMPLE.COM", 1, nullptr},
        {"\tsecurity=domain\n\tworkgroup=\"NT4DOM\"\n", 0, "NT4DOM", 1, nullptr},
        {"\tsecurity=user\n\tworkgroup=WORKGROUP\n", 0, "WORKGROUP", 0, nullptr},
        {"\tsecurity=ADS\n\tworkgroup=CORP\n\trealm=CORP.EXAMPLE.COM\n", 0, "CORP", 0, nullptr},
        {"\tsecurity=ads\n\tworkgroup=CORP\n", -1, "", 0, "key [realm] not found or error!!"},
        {"\tsecurity=user\n", -1, "", 0, "key [workgroup] not found or error!!"},
        {"\tworkgroup=CORP\n", -1, "", 0, "key [security] not found or error!!"},
    };
    WriteFile("/etc/vemoinfo.conf", "runsamba=\"yes\"\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.global);
        SmbConf(c.global);
        SyslogCapture log;
        char buf[64];
        // Filled with a letter so that the name compares equal only if the call itself wrote the
        // terminating NUL.
        memset(buf, 'x', sizeof buf);
        // Starting from -1 shows that a later 0 was written by the call and not left over.
        int inDomain = -1, fileService = -1;
        EXPECT_EQ(WINIQuery1(buf, sizeof buf, &inDomain, &fileService), c.ret);
        if (c.ret == 0) {
            EXPECT_EQ(std::string(buf), c.name);
            EXPECT_EQ(inDomain, c.inDomain);
            EXPECT_EQ(fileService, 1);
        } else {
            EXPECT_TRUE(log.Contains(c.logged)) << log.Joined();
        }
    }
    // Without smb.conf there is no security key to read, so the query fails.
    unlink(kSmbConf);
    char buf[64];
    int inDomain = 0;
    EXPECT_EQ(WINIQuery1(buf, sizeof buf, &inDomain, nullptr), -1);
}

TEST(WINIQuery1, NeverLeavesTheBufferUnterminated)
{
    // The workgroup has 8 characters and needs 9 bytes with its NUL: a size of 8 must fail and a
    // size of 9 is the smallest that works.
    SmbConf("\tsecurity=user\n\tworkgroup=ABCDEFGH\n");
    char buf[9];
    int inDomain = -1;
    EXPECT_EQ(WINIQuery1(buf, 8, &inDomain, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    // Even after the failure a NUL must lie within the 8 bytes the call was told about, so a
    // caller that ignores the result does not read past them.
    EXPECT_EQ(memchr(buf, '\0', 8) != nullptr, true);
    // The last argument may be null when the caller does not ask about the file service.
    EXPECT_EQ(WINIQuery1(buf, 9, &inDomain, nullptr), 0);
    EXPECT_STREQ(buf, "ABCDEFGH");
    EXPECT_EQ(inDomain, 0);
}

TEST(SambaState, FileServiceAdsAndWorkgroupQuestions)
{
    // "yes" is accepted in either case, while an empty file, like an absent one below, counts as
    // off.
    struct Setting {
        const char *runsamba;
        int enabled;
    } settings[] = {{"runsamba=\"yes\"\n", 1}, {"runsamba=\"YES\"\n", 1}, {"runsamba=\"no\"\n", 0}, {"", 0}};
    for (const Setting &s : settings) {
        WriteFile("/etc/vemoinfo.conf", s.runsamba);
        EXPECT_EQ(wins_samba_enabled_get(), s.enabled) << s.runsamba;
    }
    unlink("/etc/vemoinfo.conf");
    EXPECT_EQ(wins_samba_enabled_get(), 0);

    SmbConf("\tsecurity=ads\n\tworkgroup=CORP\n");
    EXPECT_EQ(wins_is_ads(), 1);
    // Unlike runsamba, the security value is matched by case, so "ADS" is not ads.
    SmbConf("\tsecurity=ADS\n");
    EXPECT_EQ(wins_is_ads(), 0);
    SmbConf("\tsecurity=domain\n");
    EXPECT_EQ(wins_is_ads(), 0);

    // The old text shows that a missing workgroup key clears the buffer and still returns 0; a
    // missing smb.conf is an error instead.
    char wg[32] = "stale";
    EXPECT_EQ(wins_workgroup_get(wg, sizeof wg), 0);  // no workgroup: empty
    EXPECT_STREQ(wg, "");
    SmbConf("\tworkgroup = CORP\n");
    EXPECT_EQ(wins_workgroup_get(wg, sizeof wg), 0);
    EXPECT_STREQ(wg, "CORP");
    unlink(kSmbConf);
    SyslogCapture log;
    EXPECT_EQ(wins_workgroup_get(wg, sizeof wg), -1);
    EXPECT_TRUE(log.Contains("Failed to get workgroup information.")) << log.Joined();
    // The answer is 0 here too, so a caller cannot tell an unreadable configuration from a domain
    // that is not ads.
    EXPECT_EQ(wins_is_ads(), 0);
}

TEST(SambaState, DomainSidFromWinbind)
{
    const char sid[] = "S-1-5-21-1004336348-1177238915-682003330";
    // The CORP answer puts the SID third among padded "key : value" lines, so it has to be found
    // by its key. LONG serves the buffer check, and NOSID exits with success but has no SID line.
    Wbinfo(std::string("\"-D CORP\") printf 'Name              : CORP\\nAlt_Name          : "
                       "corp.example.com\\nSID               : ") +
           sid +
           "\\nActive Directory  : Yes\\n';;\n"
           "\"-D LONG\") echo 'SID : S-1-5-21-1111111111-2222222222-3333333333';;\n"
           "\"-D NOSID\") echo 'Name : NOSID';;");
    char buf[128];
    EXPECT_EQ(wins_domsid_query("CORP", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, sid);
    // The SID does not fit in 20 bytes and is refused with an error code, not cut.
    EXPECT_EQ(wins_domsid_query("LONG", buf, 20), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2900);
    EXPECT_EQ(wins_domsid_query("NOSID", buf, sizeof buf), -1);
    // This name has no case in the fake, so the tool itself exits 1.
    EXPECT_EQ(wins_domsid_query("NOBODY", buf, sizeof buf), -1);

    // The box's own domain: the realm first, then the workgroup.
    WriteFile("/etc/vemoinfo.conf", "runsamba=\"yes\"\n");
    SmbConf("\tsecurity=ads\n\trealm=CORP.EXAMPLE.COM\n\tworkgroup=CORP\n");
    // Drops the calls made above, so that the record shows just the lookups of the next call and
    // their order.
    unlink("/tmp/wbinfo.calls");
    // Returns 1 when a SID was found, against 0 for no domain and -1 for an error. The fake does
    // not know the realm, so the answer comes from the second try, with the workgroup.
    EXPECT_EQ(wins_domsid_get(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, sid);
    EXPECT_EQ(ReadFile("/tmp/wbinfo.calls").value(), "-D CORP.EXAMPLE.COM\n-D CORP\n");
    SmbConf("\tsecurity=ads\n\trealm=ELSEWHERE\n\tworkgroup=NOSID\n");
    // The realm lookup fails in the tool and the workgroup answer has no SID, so both tries are
    // used up and the call reports an error.
    EXPECT_EQ(wins_domsid_get(buf, sizeof buf), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0xDB00);
    // Outside a domain or with the file service off: no SID, no error.
    SmbConf("\tsecurity=user\n\tworkgroup=CORP\n");
    EXPECT_EQ(wins_domsid_get(buf, sizeof buf), 0);
    SmbConf("\tsecurity=domain\n\tworkgroup=CORP\n");
    WriteFile("/etc/vemoinfo.conf", "runsamba=\"no\"\n");
    EXPECT_EQ(wins_domsid_get(buf, sizeof buf), 0);
    SyslogCapture log;
    EXPECT_EQ(wins_domsid_get(nullptr, 10), -1);
    EXPECT_EQ(wins_domsid_get(buf, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_TRUE(log.Contains("Invaild Argument (0 < cbSID)=[0]")) << log.Joined();
}

TEST(SambaState, NameBehindASid)
{
    // The name is what stands before the last blank, so "CORP\Domain Admins 2" gives "CORP\Domain
    // Admins" with its inner blank kept. An answer with no blank cannot be split and fails.
    Wbinfo(
        "\"-s S-1-5-21-9-512\") echo 'CORP\\Domain Admins 2';;\n"
        "\"-s S-1-5-21-9-1\") echo 'NOBLANK';;\n"
        "\"-s S-1-5-21-9-2\") exit 0;;");
    char name[64];
    EXPECT_EQ(VEMODomainNameGetBySid("S-1-5-21-9-512", name, sizeof name), 0);
    EXPECT_STREQ(name, "CORP\\Domain Admins");
    // The name has 18 characters and needs 19 bytes.
    EXPECT_EQ(VEMODomainNameGetBySid("S-1-5-21-9-512", name, 10), -1);  // never cut
    EXPECT_EQ(VEMODomainNameGetBySid("S-1-5-21-9-1", name, sizeof name), -1);
    SyslogCapture log;
    // A tool that exits 0 but prints nothing counts as a failure as well.
    EXPECT_EQ(VEMODomainNameGetBySid("S-1-5-21-9-2", name, sizeof name), -1);
    EXPECT_TRUE(log.Contains("wbinfo Get name fail. sid=S-1-5-21-9-2")) << log.Joined();
    EXPECT_EQ(VEMODomainNameGetBySid(nullptr, name, sizeof name), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    unlink("/usr/vemo/bin/wbinfo");
    EXPECT_EQ(VEMODomainNameGetBySid("S-1-5-21-9-512", name, sizeof name), -1);
}

TEST(SambaState, AdminGroupsFollowTheDomain)
{
    WriteFile("/etc/vemoinfo.conf", "runsamba=\"yes\"\ndomainjoined=\"no\"\n");
    // winbindd not running: the fixed names.
    SmbConf("\tsecurity=domain\n\tworkgroup=CORP\n\tadmin users=\n");
    // Setting the state to 1 does two things: it stores domainjoined="yes" and it fills in the
    // admin groups in smb.conf.
    ASSERT_EQ(wins_domain_joined_set(1), 0);
    EXPECT_EQ(SectionValue("admin users"), "@CORP\\Enterprise Admins,@CORP\\Domain Admins");
    EXPECT_EQ(SectionValue("workgroup"), "CORP");
    EXPECT_NE(ReadFile(kSmbConf).value().find("[homes]\n\tpath=/volume1/homes\n"), std::string::npos);
    EXPECT_NE(ReadFile("/etc/vemoinfo.conf").value().find("domainjoined=\"yes\""), std::string::npos);

    // winbindd running: the names behind the domain SID's 512 and 519, those
    // that winbind knows.
    WriteFile("/var/run/winbindd.pid", "1\n");
    // Relative id 519 has no case here, so its lookup fails. That leaves the group out of the list
    // but does not fail the update.
    Wbinfo(
        "\"-D CORP\") echo 'SID : S-1-5-21-7';;\n"
        "\"-s S-1-5-21-7-512\") echo 'CORP\\Domain Admins 2';;");
    ASSERT_EQ(group_add_domain_admingrp(), 0);
    EXPECT_EQ(SectionValue("admin users"), "@CORP\\Domain Admins");
    Wbinfo(
        "\"-D CORP\") echo 'SID : S-1-5-21-7';;\n"
        "\"-s S-1-5-21-7-512\") echo 'CORP\\Domain Admins 2';;\n"
        "\"-s S-1-5-21-7-519\") echo 'CORP\\Enterprise Admins 2';;");
    // Removed so that the record covers one update: one lookup of the domain SID and two of names,
    // which makes the three "held" lines below.
    unlink("/tmp/smblock");
    ASSERT_EQ(group_add_domain_admingrp(), 0);
    // The winbind names come in the order 512, 519, the reverse of the fixed names above.
    EXPECT_EQ(SectionValue("admin users"), "@CORP\\Domain Admins,@CORP\\Enterprise Admins");
    // smb.conf is read and rewritten under the Samba lock.
    EXPECT_EQ(ReadFile("/tmp/smblock").value(), "held\nheld\nheld\n");
    // No SID: the update fails and smb.conf stays.
    Wbinfo("");
    // Kept to show that a failed update leaves the file as it was, byte for byte.
    std::string before = ReadFile(kSmbConf).value();
    SyslogCapture log;
    EXPECT_EQ(group_add_domain_admingrp(), -1);
    EXPECT_TRUE(log.Contains("Fail to get domain sid")) << log.Joined();
    EXPECT_EQ(ReadFile(kSmbConf).value(), before);

    // Outside a domain the admin groups are emptied.
    SmbConf("\tsecurity=user\n\tworkgroup=HOME\n\tadmin users=@HOME\\Domain Admins\n");
    ASSERT_EQ(wins_domain_joined_set(0), 0);
    EXPECT_NE(ReadFile("/etc/vemoinfo.conf").value().find("domainjoined=\"no\""), std::string::npos);
    EXPECT_EQ(SectionValue("admin users"), "@HOME\\Domain Admins");  // 0 leaves smb.conf
    // With security "user" the update succeeds and writes an empty value; the key itself stays, or
    // SectionValue would give "<missing>".
    ASSERT_EQ(group_add_domain_admingrp(), 0);
    EXPECT_EQ(SectionValue("admin users"), "");

    // A workgroup whose admin groups do not fit is refused.
    SmbConf("\tsecurity=domain\n\tworkgroup=" + std::string(500, 'W') + "\n");
    // Without the pid file the fixed names are used again, and each of the two would carry the
    // 500-character workgroup.
    unlink("/var/run/winbindd.pid");
    EXPECT_EQ(group_add_domain_admingrp(), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    // With no security key the domain role is unknown, and the update fails instead of emptying
    // the list.
    SmbConf("\tworkgroup=CORP\n");
    EXPECT_EQ(group_add_domain_admingrp(), -1);
}

TEST(SambaState, TrustDomainSettingNeedsTheCapability)
{
    WriteFile("/etc/vemoinfo.conf", "runsamba=\"yes\"\n");
    // The capability is read from the defaults file, while the setting goes to /etc/vemoinfo.conf.
    // A refused call must leave the latter untouched.
    WriteFile("/etc.defaults/vemoinfo.conf", "supporttrustdomain=\"no\"\n");
    EXPECT_EQ(wins_is_enable_trust_domain(1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0xD900);
    EXPECT_EQ(ReadFile("/etc/vemoinfo.conf").value(), "runsamba=\"yes\"\n");
    WriteFile("/etc.defaults/vemoinfo.conf", "supporttrustdomain=\"yes\"\n");
    EXPECT_EQ(wins_is_enable_trust_domain(1), 0);
    EXPECT_EQ(ReadFile("/etc/vemoinfo.conf").value(), "runsamba=\"yes\"\nenabletrustdomain=\"yes\"\n");
    // The second call replaces the value of the line that the first one added, so the key stands
    // in the file once.
    EXPECT_EQ(wins_is_enable_trust_domain(0), 0);
    EXPECT_EQ(ReadFile("/etc/vemoinfo.conf").value(), "runsamba=\"yes\"\nenabletrustdomain=\"no\"\n");
}

TEST(SambaState, WebfmClearRemovesOnlyTheCachedListsItCanName)
{
    // A folder that is not there is reported as -1, not as nothing to clear.
    EXPECT_EQ(wins_webfm_validshare_clear(), -1);  // no /tmp/webfm
    // 52 characters: "/tmp/webfm/" plus the name is exactly 63.
    std::string longest = std::string(29, 'a') + "webfm.domain.validshare";
    // A name whose path is longer than 63 characters is passed over, so the
    // file its cut path would name is not removed either.
    std::string cut = std::string(52, 'z');
    std::string tooLong = cut + "webfm.domain.validshare";
    // A name is removed if it contains the tag, so a user prefix or a ".json" ending makes no
    // difference. The path of the fourth entry cut at 63 characters is 11 + 52, exactly the path
    // of the fifth, which must therefore survive along with it.
    WriteTree("/tmp/webfm", {{"admin.webfm.domain.validshare", "1"},
                             {"CORP\\bob.webfm.domain.validshare.json", "2"},
                             {longest, "3"},
                             {tooLong, "4"},
                             {cut, "5"},
                             {"webfm.domain.other", "6"}});
    EXPECT_EQ(wins_webfm_validshare_clear(), 0);
    EXPECT_EQ(ListDir("/tmp/webfm"), (std::vector<std::string>{"webfm.domain.other", cut, tooLong}));
}

// /tmp/webfm is used only when it is a real directory of root's own.
TEST(SambaState, WebfmClearUsesNoPlantedFolder)
{
    WriteTree("/etc/elsewhere", {{"admin.webfm.domain.validshare", "1"}});
    // The target holds a file that would match, so its survival shows that the link was not
    // followed.
    ASSERT_EQ(symlink("/etc/elsewhere", "/tmp/webfm"), 0);
    EXPECT_EQ(wins_webfm_validshare_clear(), -1);
    EXPECT_TRUE(Exists("/etc/elsewhere/admin.webfm.domain.validshare"));
    ASSERT_EQ(unlink("/tmp/webfm"), 0);
    WriteTree("/tmp/webfm", {{"admin.webfm.domain.validshare", "1"}});
    // Now a real directory, but owned by uid 1000: the owner alone must be enough to refuse it.
    // Changing the owner needs the test to run as root.
    ASSERT_EQ(chown("/tmp/webfm", 1000, 1000), 0);
    EXPECT_EQ(wins_webfm_validshare_clear(), -1);
    EXPECT_TRUE(Exists("/tmp/webfm/admin.webfm.domain.validshare"));
}

// Each call stores its own key and value, and winstate_func and winstate_error follow the latest
// call until one brings an error. That pair then stays until VEMOWinJoin1 is set to "start" again.
TEST(SambaState, JoinStateKeepsTheFirstErrorOfAJoin)
{
    const char kState[] = "/var/log/winlock.state";
    ASSERT_EQ(wins_state1set("VEMOWinJoin1", "start"), 0);
    ASSERT_EQ(wins_state1set("WINIAdsJoin", "start"), 0);
    std::string state = ReadFile(kState).value();
    // The newline in each expected line makes the whole value count, so a longer value that begins
    // with "start" would not pass.
    for (const char *line :
         {"VEMOWinJoin1=start\n", "winstate_func=WINIAdsJoin\n", "winstate_error=start\n", "WINIAdsJoin=start\n"})
        EXPECT_NE(state.find(line), std::string::npos) << state;
    ASSERT_EQ(wins_state1set("WINIAdsJoin", "join domain fail"), 0);
    // Neither this success nor the error after it may replace the stored pair, though both still
    // appear under their own keys. The first error is the one that tells where the join broke.
    ASSERT_EQ(wins_state1set("WININt4Join", "success"), 0);
    ASSERT_EQ(wins_state1set("VEMOWinJoin1", "Error System."), 0);
    state = ReadFile(kState).value();
    EXPECT_NE(state.find("winstate_func=WINIAdsJoin\n"), std::string::npos) << state;
    EXPECT_NE(state.find("winstate_error=join domain fail\n"), std::string::npos) << state;
    EXPECT_NE(state.find("WININt4Join=success\n"), std::string::npos) << state;
    EXPECT_NE(state.find("VEMOWinJoin1=Error System.\n"), std::string::npos) << state;

    // The next join starts afresh.
    ASSERT_EQ(wins_state1set("VEMOWinJoin1", "start"), 0);
    // After the fresh start no error is held, so the pair follows this call and ends on "success".
    ASSERT_EQ(wins_state1set("VEMOWinJoin1", "success"), 0);
    state = ReadFile(kState).value();
    EXPECT_NE(state.find("winstate_func=VEMOWinJoin1\n"), std::string::npos) << state;
    EXPECT_NE(state.find("winstate_error=success\n"), std::string::npos) << state;

    SyslogCapture log;
    EXPECT_EQ(wins_state1set(nullptr, "x"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(wins_state1set("k", nullptr), -1);
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szKey)=[0]")) << log.Joined();
    EXPECT_TRUE(log.Contains("Invaild Argument (NULL != szValue)=[0]")) << log.Joined();
}
