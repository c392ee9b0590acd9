// The Samba join commands, the Kerberos login and the controller discovery
// against recording fakes of net, kinit, nmblookup and vemosyncdctime.
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "domain_fixture.h"
#include "testkit.h"
#include "vemo_samba_state.h"
#include "vemo_win_join.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace domain_test;

// Drives the join, login and lookup functions with shell scripts standing in for the external
// tools. The results are judged by what the scripts recorded, such as arguments, input and
// environment, and by the files left behind. Request builds the join record, and the fixture's
// settings and fakes have to be in place before the function under test is called. Later steps of
// a test often build on files written by earlier ones, so their order matters.
VEMO_TEST_FIXED_CLOCK();

namespace {

// The record is zeroed, so a field not named here is empty. Domain and password are kept as
// pointers and must outlive the record; realm, controllers and NetBIOS name are copied and must
// fit their fields.
VEMO_WIN_JOIN Request(const char *domain, const char *realm = "", const char *dcs = "", const char *netbios = "")
{
    VEMO_WIN_JOIN r;
    memset(&r, 0, sizeof r);
    r.blJoinDomain = 1;
    r.szDomain = domain;
    r.szAccount = "administrator";
    r.szPassword = kPassword;
    strcpy(r.szRealm, realm);
    strcpy(r.szDCList, dcs);
    strcpy(r.szNetBiosDomain, netbios);
    return r;
}

}  // namespace

TEST(Krb5Conf, ControllersAndDnsLookup)
{
    // A kdc line is written for each named controller, without its port; "*" and empty entries
    // give none. DNS lookup is turned off only when dns is 0 and at least one kdc line was
    // written, since otherwise nothing would tell Kerberos where to find a controller.
    struct Case {
        const char *dcs;
        int with, dns;
        const char *kdcLines;
        const char *lookup;
    } cases[] = {
        {"dc1.corp.example.com:88,*", 1, 1, "\t\tkdc = dc1.corp.example.com\n", "true"},
        {"dc1.corp.example.com:88,*", 1, 0, "\t\tkdc = dc1.corp.example.com\n", "false"},
        {"dc1,,dc2:88", 1, 0, "\t\tkdc = dc1\n\t\tkdc = dc2\n", "false"},
        {"dc1:88", 0, 0, "", "true"},
        {"", 1, 0, "", "true"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.dcs) + " with=" + std::to_string(c.with) + " dns=" + std::to_string(c.dns));
        VEMO_WIN_JOIN r = Request("CORP", "CORP.EXAMPLE.COM", c.dcs);
        // Success is 1 here, while the login and join functions below return 0.
        ASSERT_EQ(wins_create_krb5conf(&r, c.with, c.dns), 1);
        EXPECT_EQ(ReadFile("/etc/krb5.conf").value_or(""),
                  std::string("[libdefaults]\n\tdefault_realm = CORP.EXAMPLE.COM\n\tdns_lookup_realm = true\n"
                              "\tdns_lookup_kdc = ") +
                      c.lookup + "\n\n[realms]\n\tCORP.EXAMPLE.COM = {\n" + c.kdcLines + "\t}\n");
    }
}

TEST(WINIDoKrb5Login, PasswordOnInputAndTheClockSetFirst)
{
    Tools t = InstallTools();
    VEMO_WIN_JOIN r = Request("CORP", "CORP.EXAMPLE.COM");
    SyslogCapture log;
    ASSERT_EQ(WINIDoKrb5Login(&r, 0), 0);
    auto kinit = t.kinit.Calls();
    ASSERT_EQ(kinit.size(), 1u);
    // The whole argument list is compared, which also shows that the password is not among the
    // arguments.
    EXPECT_EQ(kinit[0].argv, (std::vector<std::string>{"/usr/vemo/sbin/kinit", "administrator@CORP.EXAMPLE.COM"}));
    // The password reaches kinit as one line on standard input. The next check shows it is not
    // passed in the environment either.
    EXPECT_EQ(kinit[0].input, std::string(kPassword) + "\n");
    EXPECT_FALSE(EnvHolds(t.kinit, "PASSWD"));
    EXPECT_EQ(t.synctime.CommandLines(), (std::vector<std::string>{"CORP.EXAMPLE.COM"}));
    EXPECT_TRUE(log.Contains("kinit success"));
    EXPECT_FALSE(log.Contains(kPassword));
}

TEST(WINIDoKrb5Login, AnErrorLineIsRetriedWithoutDnsThenRecorded)
{
    BoxSettings();
    // The fake numbers its runs by the lines in /tmp/kinit.n and copies krb5.conf under that
    // number before it fails. The first run finds no counter and writes krb5.0, the second finds
    // one line and writes krb5.1. This keeps the configuration of each attempt, which the next one
    // overwrites.
    Tools t = InstallTools(kNetAccepting,
                           "echo 'kinit: Preauthentication failed while getting initial credentials' >&2\n"
                           "cp /etc/krb5.conf /tmp/krb5.$(wc -l < /tmp/kinit.n 2>/dev/null || echo 0); "
                           "echo x >> /tmp/kinit.n; exit 1");
    VEMO_WIN_JOIN r = Request("CORP", "CORP.EXAMPLE.COM", "dc1:88,*");
    EXPECT_EQ(WINIDoKrb5Login(&r, 1), -1);
    EXPECT_EQ(t.kinit.Calls().size(), 2u);
    EXPECT_NE(ReadFile("/tmp/krb5.0").value_or("").find("dns_lookup_kdc = true"), std::string::npos);
    EXPECT_NE(ReadFile("/tmp/krb5.1").value_or("").find("dns_lookup_kdc = false"), std::string::npos);
    // The error line of kinit is kept in the state file under the name of the function.
    std::string state = ReadFile(kState).value_or("");
    EXPECT_NE(state.find("WINIDoKrb5Login=kinit: Preauthentication failed while getting initial credentials\n"),
              std::string::npos)
        << state;

    // Without the controllers there is one attempt.
    t.kinit.Clear();
    // Without controllers the configuration says dns_lookup_kdc = true for either setting, as the
    // Krb5Conf cases show, so a second attempt would be no different.
    EXPECT_EQ(WINIDoKrb5Login(&r, 0), -1);
    EXPECT_EQ(t.kinit.Calls().size(), 1u);
}

TEST(WINIDoKrb5Login, AKinitThatReadsNothingDoesNotEndTheCaller)
{
    // A large password that kinit never reads: the write fails, the caller
    // goes on.
    InstallFakeTool("/usr/vemo/sbin/kinit", Recording("echo 'kinit: Cannot find KDC' >&2; exit 1"));
    // The login also runs the clock tool, so it needs a fake here too.
    InstallFakeTool("/usr/vemo/bin/vemosyncdctime", Recording());
    // One MiB is far more than a pipe holds by default (64 KiB on Linux), so the write cannot
    // complete before kinit exits. With the default action for SIGPIPE that would end the whole
    // test process.
    std::string big(1 << 20, 'p');
    VEMO_WIN_JOIN r = Request("CORP", "CORP.EXAMPLE.COM");
    // The record only borrows this text, so big has to stay alive until the login returns.
    r.szPassword = big.c_str();
    EXPECT_EQ(WINIDoKrb5Login(&r, 0), -1);
}

TEST(WINIGetRealm, AsksTheControllersThenTheNetBiosNameThenTheKdcs)
{
    BoxSettings();
    // Only -S answers: -w is tried first on each entry.
    FakeTool net =
        InstallFakeTool("/usr/vemo/bin/net", Recording("[ \"$3\" = -S ] || exit 1; echo 'Realm=CORP.EXAMPLE.COM'"));
    // "*" names no host and is skipped, and the port is cut off, which leaves dc1 as the one host
    // to ask.
    VEMO_WIN_JOIN r = Request("CORP", "", "*,dc1:389");
    ASSERT_EQ(WINIGetRealm(&r), 0);
    EXPECT_STREQ(r.szRealm, "CORP.EXAMPLE.COM");
    EXPECT_EQ(net.CommandLines(), (std::vector<std::string>{"ads info -w dc1", "ads info -S dc1"}));

    // From here net fails each time, which makes the function go through all its sources.
    net = InstallFakeTool("/usr/vemo/bin/net", Recording("", 1));
    VEMO_WIN_JOIN n = Request("CORP", "", "", "CORP");
    strcpy(n.szKDCIP, "10.0.0.5:389");
    SyslogCapture log;
    EXPECT_EQ(WINIGetRealm(&n), -1);
    // The NetBIOS name is asked before the stored address, which loses its port. Only the address
    // gets the additional -I form.
    EXPECT_EQ(net.CommandLines(),
              (std::vector<std::string>{"ads info -w CORP", "ads info -S CORP", "ads info -w 10.0.0.5",
                                        "ads info -S 10.0.0.5", "ads info -I 10.0.0.5"}));
    EXPECT_TRUE(log.Contains("can't get ads realm"));
}

TEST(KdcAndPdcAddresses, FilesOfTheLookups)
{
    BoxSettings();
    // The carriage returns are part of the test: they must not end up in the stored addresses.
    FakeTool net = InstallFakeTool("/usr/vemo/bin/net", Recording("printf '10.0.0.5:389\\r\\n10.0.0.6:389\\n'"));
    ASSERT_EQ(VEMOWinISearchLDAP("CORP.EXAMPLE.COM"), 1);
    EXPECT_EQ(net.CommandLines(), (std::vector<std::string>{"lookup ldap CORP.EXAMPLE.COM"}));
    char kdc[128];
    ASSERT_EQ(VEMOWinIGetKDCIP(kdc, sizeof kdc), 1);
    // The lines come back joined by a comma, in the order found and with their ports.
    EXPECT_STREQ(kdc, "10.0.0.5:389,10.0.0.6:389");
    // An empty file holds no address, which is a failure and not an empty answer.
    WriteFile("/usr/vemo/etc/private/kdc_ip", "");
    EXPECT_EQ(VEMOWinIGetKDCIP(kdc, sizeof kdc), -1);

    // The buffer has 16 bytes. The second address has 15 characters and just fits with its
    // terminator; the third text has 16 and fails. Too long, empty and missing each have their own
    // error code.
    struct Case {
        const char *file;
        int ret, code;
        const char *addr;
    } cases[] = {
        {"10.0.0.1:389\n", 1, 0, "10.0.0.1"},
        {"192.168.100.200\n", 1, 0, "192.168.100.200"},
        {"1234567890123456:389\n", -1, 0x1100, ""},
        {"", -1, 0x0A00, ""},
        {nullptr, -1, 0x0900, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(missing)");
        if (c.file) WriteFile("/usr/vemo/etc/private/pdc_ip", c.file);
        else unlink("/usr/vemo/etc/private/pdc_ip");
        char pdc[16] = "";
        // Clears the code left by the case before, so an old value cannot satisfy the check.
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(wins_get_pdcip(pdc), c.ret);
        if (c.ret == 1) {
            EXPECT_STREQ(pdc, c.addr);
        } else {
            EXPECT_EQ(VLIBCErrorStateCode(), c.code);
        }
    }
}

// A stored controller counts as fresh for up to 30 seconds: 1700000000 - 1699999970 = 30 gives 1,
// and one second more gives 0. An entry without a time, or with a time in the future, is also
// accepted. Without a name the answer is 0 however recent the time is.
TEST(DomainInfo, ControllerFreshness)
{
    struct Case {
        long long now;
        const char *file;
        int ret;
    } cases[] = {
        {1700000000, "ads:dc_name=dc1\n", 1},
        {1700000000, "ads:dc_name=dc1\nads:mtime=1699999970\n", 1},
        {1700000000, "ads:dc_name=dc1\nads:mtime=1699999969\n", 0},
        {1700000000, "ads:dc_name=dc1\nads:mtime=1700000100\n", 1},
        {1700000000, "ads:mtime=1700000000\n", 0},
        // Past what a 32-bit time_t holds (2040-01-01 00:00:00 UTC).
        {2208988800, "ads:dc_name=dc1\nads:mtime=2208988770\n", 1},
        {2208988800, "ads:dc_name=dc1\nads:mtime=2208988769\n", 0},
        {2208988800, "ads:dc_name=dc1\nads:mtime=1700000000\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        FreezeClock(c.now);
        WriteFile("/usr/vemo/etc/private/domain_info", c.file);
        char dc[64] = "";
        EXPECT_EQ(wins_domain_info_dc_get("ads:dc_name", "ads:mtime", dc, sizeof dc), c.ret);
        if (c.ret == 1) {
            EXPECT_STREQ(dc, "dc1");
        }
    }
    FreezeClock(1700000000);
    // The value is built from a printf format, so the argument has to match %lld.
    ASSERT_EQ(wins_domain_info_set("rpc:mtime", "%lld", 1700000000LL), 0);
    char value[32];
    // The return value is the length of the text, 10 digits here, so a key that is not in the file
    // gives 0.
    EXPECT_EQ(wins_domain_info_get("rpc:mtime", value, sizeof value), 10);
    EXPECT_STREQ(value, "1700000000");
    EXPECT_EQ(wins_domain_info_get("rpc:desthost", value, sizeof value), 0);
    // A missing time key is a bad parameter, unlike a time that is merely absent from the file.
    EXPECT_EQ(wins_domain_info_dc_get("ads:dc_name", nullptr, value, sizeof value), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(ErrWINISmbConfModify1, DomainForms)
{
    // "<missing>" means the key must be gone from [global]. ADS mode drops the NTLMv2 setting and
    // keeps an LDAP wrapping only when signing is asked for; the domain mode writes "*" as realm
    // and turns NTLMv2 off.
    struct Case {
        int ads, sign;
        const char *security, *realm, *ntlm, *sasl, *workgroup;
    } cases[] = {
        {1, 1, "ads", "CORP.EXAMPLE.COM", "<missing>", "sign", "CORPNB"},
        {1, 0, "ads", "CORP.EXAMPLE.COM", "<missing>", "<missing>", "CORPNB"},
        {0, 0, "domain", "*", "no", "<missing>", "CORPNB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.security + std::string(c.sign ? " sign" : ""));
        // Old values of both optional keys are put in first, so the cases show that stale settings
        // are removed and not just left unwritten.
        BoxSettings(std::string(kWorkgroupGlobal) + "\tclient NTLMv2 auth=yes\n\tclient ldap sasl wrapping=plain\n");
        VEMO_WIN_JOIN r = Request("CORP.EXAMPLE.COM", "CORP.EXAMPLE.COM", "dc1,dc2:389", "CORPNB");
        ASSERT_EQ(ErrWINISmbConfModify1(&r, c.ads, c.sign), 0);
        EXPECT_EQ(GlobalValue("security"), c.security);
        EXPECT_EQ(GlobalValue("realm"), c.realm);
        EXPECT_EQ(GlobalValue("client NTLMv2 auth"), c.ntlm);
        EXPECT_EQ(GlobalValue("client ldap sasl wrapping"), c.sasl);
        // The workgroup comes from the NetBIOS name of the request, not from its DNS domain name.
        EXPECT_EQ(GlobalValue("workgroup"), c.workgroup);
        EXPECT_EQ(GlobalValue("password server"), "dc1,dc2:389");
        // A key the join has nothing to do with must come through unchanged.
        EXPECT_EQ(GlobalValue("server string"), "Vemo box");
        // Samba's own testparm reads the result, which catches a misspelt key that a plain text
        // comparison would accept.
        TestparmResult tp = Testparm(kSmbConf);
        EXPECT_EQ(tp.err.find("Unknown parameter"), std::string::npos) << tp.err;
    }
}

TEST(ErrWINISmbConfModify1, AdsWithoutAnyWorkgroupChangesNothing)
{
    BoxSettings();
    // The request has no NetBIOS name, so this file is the remaining source for the workgroup.
    // With it gone the call must fail before it touches smb.conf.
    unlink("/usr/vemo/etc/private/workgroup");
    VEMO_WIN_JOIN r = Request("CORP.EXAMPLE.COM", "CORP.EXAMPLE.COM");
    EXPECT_EQ(ErrWINISmbConfModify1(&r, 1, 0), -1);
    EXPECT_EQ(ReadFile(kSmbConf).value_or(""), kWorkgroupGlobal);

    // With the workgroup file the name read is used.
    WriteFile("/usr/vemo/etc/private/workgroup", "Workgroup: CORPNB\n");
    EXPECT_EQ(ErrWINISmbConfModify1(&r, 1, 0), 0);
    EXPECT_EQ(GlobalValue("workgroup"), "CORPNB");

    // No [global]: a failure, not a success.
    WriteFile(kSmbConf, "[homes]\n\tpath=/volume1/homes\n");
    // The workgroup file is still there from the step above, so the missing section is what makes
    // this call fail.
    EXPECT_EQ(ErrWINISmbConfModify1(&r, 1, 0), -1);
}

TEST(WINICheckAndJoinDomain, ControllersLastFirstPasswordInTheEnvironment)
{
    BoxSettings();
    // The fake copies smb.ads while it runs, because the join removes that file before it returns,
    // as checked below.
    FakeTool net =
        InstallFakeTool("/usr/vemo/bin/net", Recording("cp /usr/vemo/etc/smb.ads /tmp/smb.ads.copy; echo \"out $*\"; "
                                                       "echo err >&2; exit 1"));
    VEMO_WIN_JOIN r = Request("CORP.EXAMPLE.COM", "CORP.EXAMPLE.COM", "dc1,*,bad_name,dc2:389", "CORP");
    SyslogCapture log;
    EXPECT_EQ(WINICheckAndJoinDomain(&r, 1, 1), -1);
    const std::string base = "ads join -U administrator -s /usr/vemo/etc/smb.ads";
    // The first try names no server. The list is then taken from its end: dc2 with its port, then
    // dc1. "bad_name" and "*" are passed over.
    EXPECT_EQ(net.CommandLines(), (std::vector<std::string>{base, base + " -S dc2:389", base + " -S dc1"}));
    // The password travels in the environment of each attempt, so it shows up neither in the
    // arguments nor in the log.
    for (auto &c : net.Calls()) EXPECT_EQ(c.env["PASSWD"].value_or("<unset>"), kPassword);
    EXPECT_FALSE(ArgvHolds(net, kPassword));
    EXPECT_FALSE(log.Contains(kPassword));
    EXPECT_FALSE(Exists("/usr/vemo/etc/smb.ads"));
    // The password server line keeps the list exactly as given, even the entries that are skipped
    // as -S targets.
    EXPECT_EQ(ReadFile("/tmp/smb.ads.copy").value_or(""),
              "[global]\nsecurity=ads\nworkgroup=CORP\nclient ldap sasl wrapping=sign\nrealm=CORP.EXAMPLE.COM\n"
              "password server=dc1,*,bad_name,dc2:389\n");
    std::string info = ReadFile("/usr/vemo/etc/private/last_join_info").value_or("");
    // Both output streams of the last attempt are kept, standard output before standard error.
    EXPECT_NE(info.find("out " + base + " -S dc1\nerr\n"), std::string::npos) << info;
    EXPECT_NE(ReadFile(kState).value_or("").find("WINICheckAndJoinDomain=join domain fail\n"), std::string::npos);

    // RPC form, tried once.
    net = InstallFakeTool("/usr/vemo/bin/net", Recording("cp /usr/vemo/etc/smb.ads /tmp/smb.ads.copy"));
    EXPECT_EQ(WINICheckAndJoinDomain(&r, 0, 0), 0);
    // A first attempt that succeeds ends the join, so no server is named although the list has
    // some.
    EXPECT_EQ(net.CommandLines(), (std::vector<std::string>{"rpc join -U administrator -s /usr/vemo/etc/smb.ads"}));
    EXPECT_EQ(ReadFile("/tmp/smb.ads.copy").value_or(""),
              "[global]\nsecurity=domain\nworkgroup=CORP\nrealm=*\nclient NTLMv2 auth=no\n"
              "password server=dc1,*,bad_name,dc2:389\n");
    TestparmResult tp = Testparm("/tmp/smb.ads.copy");
    EXPECT_EQ(tp.err.find("Unknown parameter"), std::string::npos) << tp.err;
    EXPECT_NE(tp.out.find("security = DOMAIN"), std::string::npos) << tp.out;
}

TEST(WINIWorkgroup, NameFromTheFirstHostThatHasIt)
{
    BoxSettings();
    // The host is the second argument, after -A. "first" answers with a <1c> group that is not a
    // domain name, and "second" lists the box's own name before the real domain, so taking the
    // first name or the first <1c> entry would be wrong.
    FakeToolOptions o = Recording(
        "case \"$2\" in\n"
        "first) printf '\\tINet~Services  <1c> - <GROUP> B <ACTIVE>\\n';;\n"
        "second) printf '\\tVEMOBOX <20> - B <ACTIVE>\\n\\tCORP            <1c> - "
        "<GROUP> B <ACTIVE>\\n';;\n"
        "esac");
    FakeTool nmb = InstallFakeTool("/usr/vemo/bin/nmblookup", o);
    SyslogCapture log;
    char name[64];
    // "*" and "-bad" are skipped; a name starting with a dash would be read as an option by the
    // tool. The port of "first" is cut off.
    ASSERT_EQ(WINIWorkgroup(name, sizeof name, "*,first:139,-bad,second"), 0);
    EXPECT_STREQ(name, "CORP");
    EXPECT_EQ(nmb.CommandLines(), (std::vector<std::string>{"-A first", "-A second"}));
    EXPECT_TRUE(log.Contains("didn't find workgroup name!! check target=first"));
    EXPECT_EQ(ReadFile("/usr/vemo/etc/private/workgroup").value_or(""), "Workgroup: CORP\n");
    char back[64];
    // Reads back the file just written, which shows that the writer and the reader agree on its
    // format.
    ASSERT_EQ(WINIReadADSWorkgroup(back, sizeof back), 0);
    EXPECT_STREQ(back, "CORP");

    // With "first" as the only host no name is found, and the failure goes into the state file.
    EXPECT_EQ(WINIWorkgroup(name, sizeof name, "first"), -1);
    EXPECT_NE(ReadFile(kState).value_or("").find("WINIWorkgroup=Can't get domain workgroup.\n"), std::string::npos);
}

TEST(WbinfoAuthUser, StoredThroughTheEnvironmentAndReadBack)
{
    FakeTool net = InstallFakeTool("/usr/vemo/bin/net", Recording());
    // The call returns nothing that is checked, so the recorded command and its environment are
    // the evidence.
    wins_set_wbinfo_auth_user("CORP", "administrator", kPassword);
    auto calls = net.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(net.CommandLines()[0], "setauthuser -U administrator");
    EXPECT_EQ(calls[0].env["PASSWD"].value_or(""), kPassword);

    struct Case {
        const char *line;
        size_t cbUser;
        int ret;
        const char *domain, *user, *pass;
    } cases[] = {
        {"CORP\\administrator%S3cr3t!%x\n", 32, 0, "CORP", "administrator", "S3cr3t!%x"},
        {"CORP\\administrator\n", 32, 0, "CORP", "administrator", ""},
        {"CORP\\administrator%pw\n", 13, -1, "", "", ""},
        {"no backslash\n", 32, -1, "", "", ""},
        {"", 32, -1, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        WriteFile("/tmp/authline", c.line);
        InstallFakeTool("/usr/vemo/bin/net", Recording("cat /tmp/authline"));
        char domain[16], user[32], pass[16];
        // The buffers are filled with x and have no terminator, so the function has to write to
        // all three. On failure each must come back as an empty string.
        memset(domain, 'x', sizeof domain);
        memset(user, 'x', sizeof user);
        memset(pass, 'x', sizeof pass);
        EXPECT_EQ(wins_get_wbinfo_auth_user(domain, sizeof domain, user, c.cbUser, pass, sizeof pass), c.ret);
        EXPECT_STREQ(domain, c.domain);
        EXPECT_STREQ(user, c.user);
        EXPECT_STREQ(pass, c.pass);
    }
}

TEST(HostName, ClashWithTheDomainsNetBiosName)
{
    BoxSettings();
    // The name matches the box's own name, VEMOBOX, without regard to case.
    EXPECT_EQ(wins_host_name_clash("vemobox"), 1);
    EXPECT_EQ(wins_host_name_clash("CORP"), 0);
    char name[64];
    ASSERT_EQ(wins_host_name_get(name), 0);
    EXPECT_STREQ(name, "VEMOBOX");
    // An empty name is an error, not a name without conflict.
    EXPECT_EQ(CheckDNSHostConflict(""), -1);
}
