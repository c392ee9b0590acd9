// The domain join and the return to a workgroup against recording fakes of
// the Samba and Kerberos tools, S80samba.sh and "dirsvs" plug-in scripts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "domain_fixture.h"
#include "testkit.h"
#include "vemo_samba_state.h"
#include "vemo_win_join.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace domain_test;

namespace {

// Drives VEMOWinJoin1 through joins, leaves and refusals, with the outside programs replaced by
// recording fakes at their real paths. A test writes the box's settings, installs the fakes, fills
// a request and makes the call, then compares smb.conf, the state file, nsswitch.conf and the
// recorded command lines with what the change should leave behind. The fakes and configuration
// files are shared by path, so settings and tools must be in place before the call. A successful
// join returns while a child is still working, so those tests wait for it before they end or start
// another round.
const char kPluginLog[] = "/tmp/dirsvs.log";

// "dirsvs" plug-ins that log their event, arguments and whether PASSWD
// reached them.
void InstallPlugins()
{
    // The script answers --sdk-mod-ver and exits before the echo, so a version query leaves no
    // line in the log. ${PASSWD-unset} without a colon prints "unset" just when the variable is
    // absent; a PASSWD that is set but empty would show as "PASSWD=" and fail the comparison.
    for (const char *event : {"dirsvs_join", "dirsvs_leave"}) {
        WriteFile(std::string("/usr/libexec/") + event + "/record",
                  std::string("#!/bin/sh\n[ \"$1\" = --sdk-mod-ver ] && { echo 1.0; exit 0; }\n"
                              "echo \"") +
                      event + " $1 TYPE=$TYPE DOMAIN=$DOMAIN RESULT=$RESULT PASSWD=${PASSWD-unset}\" >> " + kPluginLog +
                      "\n",
                  0755);
    }
}

std::vector<std::string> PluginLines() { return FileLines(kPluginLog); }

// The [global] pairs of smb.conf as written ("\tkey=value" lines).
std::set<std::string> GlobalPairs()
{
    // A set makes the comparison independent of the order in which the keys were written. It also
    // folds identical lines into one, so a repeated pair would go unnoticed here.
    std::set<std::string> pairs;
    std::istringstream in(ReadFile(kSmbConf).value_or(""));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "[global]");
    // The next section header ends the loop, so the path under [homes] is not taken for a global
    // setting. A line "\trealm=*" becomes "realm=*".
    while (std::getline(in, line) && line[0] != '[') {
        EXPECT_EQ(line[0], '\t') << line;
        pairs.insert(line.substr(1));
    }
    return pairs;
}

// Zeroing the struct leaves szRealm, szNetBiosDomain and szDCList as empty strings, which a test
// may then fill with strcpy. The domain, account and password are held as pointers, so their texts
// must outlive the call.
VEMO_WIN_JOIN DomainRequest(const char *domain)
{
    VEMO_WIN_JOIN r;
    memset(&r, 0, sizeof r);
    r.blJoinDomain = 1;
    r.szDomain = domain;
    // Written with both a domain prefix and an @ suffix on purpose: the tools are expected to be
    // given plain "administrator".
    r.szAccount = "CORP\\administrator@corp";
    r.szPassword = kPassword;
    return r;
}

// blJoinDomain stays 0 from the memset, which makes this a return to a workgroup. A nonzero keep
// asks that Samba not be started again by the call.
VEMO_WIN_JOIN WorkgroupRequest(const char *name, int keep)
{
    VEMO_WIN_JOIN r;
    memset(&r, 0, sizeof r);
    r.blKeepService = keep;
    r.szDomain = name;
    r.szAccount = "";
    r.szPassword = "";
    return r;
}

std::string InfoConf() { return ReadFile("/etc/vemoinfo.conf").value_or(""); }

// A listener on 127.0.0.1:445 (the controller's SMB port).
int Listen445()
{
    // SOCK_CLOEXEC closes the socket in programs that are executed later, but a child that is
    // merely forked still inherits it. Nobody needs to accept: the kernel completes connections
    // into the backlog, so a connect to the port succeeds.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(445);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A port that is taken or not permitted yields -1, which the caller checks before it goes on.
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SambaSaw(const FakeTool &samba, const std::string &word)
{
    // The whole command line has to match, so "stop" is found only where it was the script's sole
    // argument.
    for (auto &l : samba.CommandLines())
        if (l == word) return true;
    return false;
}

}  // namespace

TEST(VEMOWinJoin1, TheUpdatersLeaveOfAnAdsMember)
{
    EnterLoopbackNetns();
    BoxSettings(kAdsGlobal);
    WriteFile("/etc/vemoinfo.conf", "runsamba=\"yes\"\ndomainjoined=\"yes\"\n");
    WriteFile("/etc/nsswitch.conf", "passwd: files winbind ldap\nshadow: files winbind\ngroup: files winbind\n");
    Tools t = InstallTools();
    InstallPlugins();
    // The mixed case shows that the name is written in capitals: "WorkGroup" must come out as
    // WORKGROUP.
    VEMO_WIN_JOIN r = WorkgroupRequest("WorkGroup", 1);
    ASSERT_EQ(VEMOWinJoin1(&r), 0);
    // The domain's keys (password server and the two client options) must be gone and the realm
    // reset to *, while server string, which has nothing to do with the domain, survives. An exact
    // set also catches keys that were added.
    EXPECT_EQ(GlobalPairs(),
              (std::set<std::string>{"security=user", "realm=*", "workgroup=WORKGROUP", "server string=Vemo box"}));
    EXPECT_EQ(ReadFile("/usr/vemo/etc/smb.conf.bak").value_or(""), kAdsGlobal);
    EXPECT_EQ(ReadFile("/etc/nsswitch.conf").value_or(""), "passwd: files\nshadow: files\ngroup: files\n");
    EXPECT_NE(InfoConf().find("domainjoined=\"no\""), std::string::npos) << InfoConf();
    EXPECT_NE(ReadFile(kState).value_or("").find("VEMOWinJoin1=success\n"), std::string::npos);
    EXPECT_TRUE(t.samba.Calls().empty());
    // The event carries the domain that was left, not the new workgroup. It has to be remembered
    // before smb.conf is rewritten, because the realm there is * afterwards.
    EXPECT_EQ(
        PluginLines(),
        (std::vector<std::string>{"dirsvs_leave --post TYPE=domain DOMAIN=CORP.EXAMPLE.COM RESULT=0 PASSWD=unset"}));
    // Reads the result with testparm too, since a text comparison cannot tell whether Samba
    // accepts the keys.
    TestparmResult tp = Testparm(kSmbConf);
    EXPECT_EQ(tp.err.find("Unknown parameter"), std::string::npos) << tp.err;
    EXPECT_NE(tp.out.find("security = USER"), std::string::npos) << tp.out;
}

TEST(VEMOWinJoin1, AnInvalidWorkgroupNameChangesNothing)
{
    BoxSettings(kAdsGlobal);
    Tools t = InstallTools();
    VEMO_WIN_JOIN r = WorkgroupRequest("WORK/GROUP", 0);
    EXPECT_EQ(VEMOWinJoin1(&r), -1);
    EXPECT_EQ(ReadFile(kSmbConf).value_or(""), kAdsGlobal);
    EXPECT_NE(ReadFile(kState).value_or("").find("VEMOWinJoin1=Invalid workgroup name.\n"), std::string::npos);
    // The request does not ask to keep the service, so a stop would show up here if the name were
    // checked too late.
    EXPECT_TRUE(t.samba.Calls().empty());
    EXPECT_EQ(ReadFile("/etc/nsswitch.conf").value_or("").find("winbind"), std::string::npos);
}

TEST(VEMOWinJoin1, RefusedRequestTexts)
{
    // Each case spoils one field of an otherwise good request. A line feed would put
    // "security=share" on a line of its own in a configuration file, % separates user and password
    // in Samba's -U argument, a leading dash reads as an option, and a bracket belongs to section
    // headers. The last case hides the bad entry behind a good one, so the whole controller list
    // has to be examined.
    struct Case {
        const char *what;
        const char *domain, *account, *realm, *netbios, *dcs;
    } cases[] = {
        {"LF in the realm", "CORP.EXAMPLE.COM", "administrator", "CORP\nsecurity=share", "", ""},
        {"% in the account", "CORP.EXAMPLE.COM", "admin%istrator", "", "", ""},
        {"option as NetBIOS domain", "CORP.EXAMPLE.COM", "administrator", "", "-x", ""},
        {"[ in the domain", "CORP[global]", "administrator", "", "", ""},
        {"option as controller", "CORP.EXAMPLE.COM", "administrator", "", "", "dc1,-S"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BoxSettings();
        Tools t = InstallTools();
        VEMO_WIN_JOIN r = DomainRequest(c.domain);
        r.szAccount = c.account;
        strcpy(r.szRealm, c.realm);
        strcpy(r.szNetBiosDomain, c.netbios);
        strcpy(r.szDCList, c.dcs);
        EXPECT_EQ(VEMOWinJoin1(&r), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
        EXPECT_EQ(ReadFile(kSmbConf).value_or(""), kWorkgroupGlobal);
        // No backup and no tool call: the texts are judged before anything is saved or run.
        EXPECT_FALSE(Exists("/usr/vemo/etc/smb.conf.bak"));
        EXPECT_NE(ReadFile(kState).value_or("").find("VEMOWinJoin1=Error System.\n"), std::string::npos);
        for (const FakeTool *f : {&t.net, &t.kinit, &t.nmblookup, &t.wbinfo, &t.synctime, &t.samba})
            EXPECT_TRUE(f->Calls().empty()) << f->Path();
    }
}

TEST(VEMOWinJoin1, AdsJoinAgainstTheFakes)
{
    EnterLoopbackNetns();
    BoxSettings();
    Tools t = InstallTools();
    InstallPlugins();
    FakeProcess winbindd("winbindd");
    VEMO_WIN_JOIN r = DomainRequest("corp.example.com");
    strcpy(r.szDCList, "127.0.0.1");
    // The capture has to be in place before the join, because the log is later searched for the
    // password.
    SyslogCapture log;
    ASSERT_EQ(VEMOWinJoin1(&r), 0) << log.Joined();

    auto kinit = t.kinit.Calls();
    ASSERT_EQ(kinit.size(), 1u);
    // argv[0] is the program. "CORP\\administrator@corp" loses its prefix and suffix, and the
    // domain given in small letters is appended as a realm in capitals.
    EXPECT_EQ(kinit[0].argv[1], "administrator@CORP.EXAMPLE.COM");
    // kinit gets the password on standard input; its fake is the one installed to read and record
    // that.
    EXPECT_EQ(kinit[0].input, std::string(kPassword) + "\n");
    EXPECT_EQ(ReadFile("/etc/krb5.conf").value_or(""),
              "[libdefaults]\n\tdefault_realm = CORP.EXAMPLE.COM\n\tdns_lookup_realm = true\n"
              "\tdns_lookup_kdc = true\n\n[realms]\n\tCORP.EXAMPLE.COM = {\n\t\tkdc = 127.0.0.1\n\t}\n");
    // The fake net copies smb.ads aside while it handles the join, so this is the file as net saw
    // it. The request left the NetBIOS domain empty, so the join itself had to find CORP.
    EXPECT_EQ(ReadFile("/tmp/smb.ads.copy").value_or(""),
              "[global]\nsecurity=ads\nworkgroup=CORP\nrealm=CORP.EXAMPLE.COM\npassword server=127.0.0.1\n");
    TestparmResult ads = Testparm("/tmp/smb.ads.copy");
    EXPECT_EQ(ads.err.find("Unknown parameter"), std::string::npos) << ads.err;
    EXPECT_NE(ads.out.find("realm = CORP.EXAMPLE.COM"), std::string::npos) << ads.out;

    EXPECT_EQ(GlobalValue("security"), "ads");
    EXPECT_EQ(GlobalValue("realm"), "CORP.EXAMPLE.COM");
    EXPECT_EQ(GlobalValue("workgroup"), "CORP");
    EXPECT_EQ(GlobalValue("password server"), "127.0.0.1");
    EXPECT_EQ(GlobalValue("admin users"), "@CORP\\Enterprise Admins,@CORP\\Domain Admins");
    TestparmResult conf = Testparm(kSmbConf);
    EXPECT_EQ(conf.err.find("Unknown parameter"), std::string::npos) << conf.err;
    // winbind and ldap are appended to the three account databases; the hosts line must stay as it
    // was.
    EXPECT_EQ(ReadFile("/etc/nsswitch.conf").value_or(""),
              "passwd: files winbind ldap\nshadow: files winbind ldap\ngroup: files winbind ldap\nhosts: files dns\n");
    EXPECT_NE(ReadFile(kState).value_or("").find("VEMOWinJoin1=success\n"), std::string::npos);
    EXPECT_NE(InfoConf().find("domainjoined=\"yes\""), std::string::npos);
    EXPECT_EQ(ReadFile("/usr/vemo/etc/private/domain_list").value_or(""), "CORP\n");
    EXPECT_EQ(
        PluginLines(),
        (std::vector<std::string>{"dirsvs_join --post TYPE=domain DOMAIN=CORP.EXAMPLE.COM RESULT=0 PASSWD=unset"}));
    EXPECT_TRUE(SambaSaw(t.samba, "stop"));
    EXPECT_TRUE(SambaSaw(t.samba, "start"));

    // The background child: the lists are built, then the Samba databases
    // are backed up.
    ASSERT_TRUE(WaitFor([&] { return SambaSaw(t.samba, "bkptdb"); }, 60));
    ASSERT_TRUE(WaitFor(
        [] {
            return !Exists("/tmp/domain_user.pid") && !Exists("/tmp/domain_group.pid") &&
                   Exists("/usr/vemo/etc/private/.db.domain_user");
        },
        60));

    // The password went only to the calls that need it, by environment.
    std::vector<std::string> withPassword;
    // Read after the waits above, so calls made by the background child are examined as well.
    // argv[0] is skipped to get lines such as "ads join -U administrator".
    for (auto &c : t.net.Calls()) {
        std::string line;
        for (size_t i = 1; i < c.argv.size(); i++) line += (i > 1 ? " " : "") + c.argv[i];
        for (auto &a : c.argv) EXPECT_EQ(a.find(kPassword), std::string::npos) << line;
        auto it = c.env.find("PASSWD");
        // A recorded variable may be present as a name without a value, so both the entry and its
        // value are tested before the password is compared.
        if (it != c.env.end() && it->second) {
            EXPECT_EQ(*it->second, kPassword) << line;
            withPassword.push_back(line);
        }
    }
    // Stops the test before the two fixed positions are read. Later calls vary, so for them it is
    // enough that they name the account whose password they carry.
    ASSERT_GE(withPassword.size(), 2u);
    EXPECT_EQ(withPassword[0], "ads join -U administrator -s /usr/vemo/etc/smb.ads");
    EXPECT_EQ(withPassword[1], "setauthuser -U administrator");
    for (size_t i = 2; i < withPassword.size(); i++)
        EXPECT_NE(withPassword[i].find(" -U administrator"), std::string::npos) << withPassword[i];
    for (const FakeTool *f : {&t.kinit, &t.nmblookup, &t.wbinfo, &t.synctime, &t.dctest, &t.samba}) {
        EXPECT_FALSE(EnvHolds(*f, "PASSWD")) << f->Path();
        EXPECT_FALSE(ArgvHolds(*f, kPassword)) << f->Path();
    }
    EXPECT_FALSE(log.Contains(kPassword));
    for (const char *file : {"/usr/vemo/etc/private/last_join_info", kState, "/etc/krb5.conf", kSmbConf})
        EXPECT_EQ(ReadFile(file).value_or("").find(kPassword), std::string::npos) << file;
    // The join runs inside the test process, so a PASSWD exported for a tool and not taken back
    // would still be visible here.
    EXPECT_EQ(getenv("PASSWD"), nullptr);
}

TEST(VEMOWinJoin1, EveryJoinFailingRestoresAndDiagnoses)
{
    EnterLoopbackNetns();
    BoxSettings();
    // The first case statement ends the script with status 1 for both kinds of join; other
    // subcommands fall through to the accepting answers, so the join command is the one step that
    // fails.
    Tools t = InstallTools(std::string("case \"$1 $2\" in 'ads join'|'rpc join') echo refused; exit 1;; esac\n") +
                           kNetAccepting);
    VEMO_WIN_JOIN r = DomainRequest("CORP.EXAMPLE.COM");
    strcpy(r.szDCList, "dc1,*,bad_name,dc2:389");
    strcpy(r.szRealm, "CORP.EXAMPLE.COM");
    strcpy(r.szNetBiosDomain, "corp");
    EXPECT_EQ(VEMOWinJoin1(&r), -1);
    const std::string ads = "ads join -U administrator -s /usr/vemo/etc/smb.ads";
    std::vector<std::string> joins;
    for (auto &l : t.net.CommandLines())
        if (l.find(" join ") != std::string::npos) joins.push_back(l);
    // Seven attempts in a fixed order. The plain call comes first, then the listed controllers
    // from last to first: dc2:389, dc1. The entries "*" and "bad_name" produce no -S call. That
    // round of three runs twice, and a single rpc join follows: 3 + 3 + 1.
    EXPECT_EQ(joins, (std::vector<std::string>{ads, ads + " -S dc2:389", ads + " -S dc1", ads, ads + " -S dc2:389",
                                               ads + " -S dc1", "rpc join -U administrator -s /usr/vemo/etc/smb.ads"}));
    ASSERT_TRUE(WaitFor([&] { return !t.dctest.Calls().empty(); }));
    // The diagnosis is started in the background, and the extra second gives an unwanted second
    // run time to show up in the exact comparison below.
    sleep(1);
    EXPECT_EQ(t.dctest.CommandLines(), (std::vector<std::string>{"CORP CORP.EXAMPLE.COM"}));
    EXPECT_EQ(ReadFile(kSmbConf).value_or(""), kWorkgroupGlobal);
    // Samba is left running as it was when no join succeeds, so there is neither a stop nor a
    // start.
    EXPECT_TRUE(t.samba.Calls().empty());
    EXPECT_EQ(ReadFile("/etc/nsswitch.conf").value_or("").find("winbind"), std::string::npos);
    EXPECT_NE(ReadFile(kState).value_or("").find("winstate_error=join domain fail\n"), std::string::npos)
        << ReadFile(kState).value_or("");
}

TEST(VEMOWinJoin1, TheControllerMustAnswerOn445)
{
    EnterLoopbackNetns();
    // Without the listener first: children of a join would keep its socket.
    for (bool listening : {false, true}) {
        SCOPED_TRACE(listening ? "listener" : "no listener");
        BoxSettings();
        Tools t = InstallTools();
        WriteFile("/usr/vemo/etc/private/domain_info",
                  "ads:dc_name=127.0.0.1\nads:mtime=" + std::to_string(time(nullptr)) + "\n");
        int fd = listening ? Listen445() : -1;
        // Without this check a failed bind would look like a join that wrongly found the port
        // closed.
        ASSERT_EQ(fd >= 0, listening);
        VEMO_WIN_JOIN r = DomainRequest("CORP.EXAMPLE.COM");
        strcpy(r.szNetBiosDomain, "CORP");
        r.blKeepService = 1;
        int ret = VEMOWinJoin1(&r);
        if (fd >= 0) close(fd);
        std::string state = ReadFile(kState).value_or("");
        if (listening) {
            EXPECT_EQ(ret, 0) << state;
            // keep-service: stopped for the change and left stopped.
            ASSERT_TRUE(WaitFor([&] { return SambaSaw(t.samba, "bkptdb"); }, 60));
            // The exact list proves that no start lies between or after the two calls.
            EXPECT_EQ(t.samba.CommandLines(), (std::vector<std::string>{"stop", "bkptdb"}));
            ASSERT_TRUE(WaitFor([] { return !Exists("/tmp/domain_user.pid") && !Exists("/tmp/domain_group.pid"); }));
        } else {
            EXPECT_EQ(ret, -1);
            EXPECT_NE(state.find("VEMOWinJoin1=445/tcp is unreachable for DC. Please check the network and "
                                 "firewall settings.\n"),
                      std::string::npos)
                << state;
            // Unlike a refused ads join, a closed port does not lead to the rpc fallback, which
            // would hide the real cause.
            EXPECT_FALSE(ArgvHolds(t.net, "rpc"));
            EXPECT_EQ(ReadFile(kSmbConf).value_or(""), kWorkgroupGlobal);
            EXPECT_TRUE(t.samba.Calls().empty());
            ASSERT_TRUE(WaitFor([&] { return !t.dctest.Calls().empty(); }));
        }
    }
}

TEST(VEMOWinJoin1, EventsFollowTheDomainsSid)
{
    EnterLoopbackNetns();
    // The box is already a member of CORP in both cases and the domain name stays the same. With
    // an equal SID no event is due; with another SID it counts as a different domain, so a leave
    // is reported and then a join.
    struct Case {
        const char *sid;
        const char *domain;
        std::vector<std::string> events;
    } cases[] = {
        {"S-1-5-21-100-200-300", "CORP.EXAMPLE.COM", {}},
        {"S-1-5-21-9-9-9",
         "CORP.EXAMPLE.COM",
         {"dirsvs_leave --post TYPE=domain DOMAIN=CORP.EXAMPLE.COM RESULT=0 PASSWD=unset",
          "dirsvs_join --post TYPE=domain DOMAIN=CORP.EXAMPLE.COM RESULT=0 PASSWD=unset"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sid);
        BoxSettings(kAdsGlobal);
        Tools t = InstallTools();
        // The old SID first, then the one the join leads to.
        WriteFile("/tmp/sids", std::string("S-1-5-21-100-200-300\n") + c.sid + "\n");
        InstallFakeTool("/usr/vemo/bin/wbinfo",
                        Recording("case \"$*\" in\n"
                                  "'-e --verbose') printf '[CORP]\\nFQDN=CORP.EXAMPLE.COM\\n';;\n"
                                  "'-e') echo CORP;;\n"
                                  "-D*) n=$(cat /tmp/sid.n); sed -n \"${n}p\" /tmp/sids | sed 's/^/SID : /'; "
                                  "echo $((n+1)) > /tmp/sid.n;;\n"
                                  "esac"));
        WriteFile("/tmp/sid.n", "1\n");
        InstallPlugins();
        // The plug-ins append to their log, so lines of the previous case would be counted again.
        unlink(kPluginLog);
        VEMO_WIN_JOIN r = DomainRequest(c.domain);
        strcpy(r.szNetBiosDomain, "CORP");
        r.blKeepService = 1;
        ASSERT_EQ(VEMOWinJoin1(&r), 0) << ReadFile(kState).value_or("");
        EXPECT_EQ(PluginLines(), c.events);
        ASSERT_TRUE(WaitFor([&] { return SambaSaw(t.samba, "bkptdb"); }, 60));
        // The child of this round uses the same pid files and tools as the next, and must be gone
        // before they are replaced.
        ASSERT_TRUE(WaitFor([] { return !Exists("/tmp/domain_user.pid") && !Exists("/tmp/domain_group.pid"); }));
    }
}

TEST(VEMOWinJoin1, WorkgroupChangeStopsAndStartsSambaUnlessKept)
{
    BoxSettings();
    Tools t = InstallTools();
    VEMO_WIN_JOIN r = WorkgroupRequest("office", 0);
    ASSERT_EQ(VEMOWinJoin1(&r), 0);
    EXPECT_EQ(t.samba.CommandLines(), (std::vector<std::string>{"stop", "start"}));
    EXPECT_EQ(GlobalValue("workgroup"), "OFFICE");
    EXPECT_EQ(GlobalValue("security"), "user");

    // A failing stop changes nothing and starts nothing.
    t.samba = InstallFakeTool("/usr/vemo/etc/rc.d/S80samba.sh", Recording("", 1));
    // The first half left OFFICE in the file, so it is reset to make an unwanted write visible.
    // The fake installed anew starts with an empty record and exits with 1.
    WriteFile(kSmbConf, kWorkgroupGlobal);
    EXPECT_EQ(VEMOWinJoin1(&r), -1);
    EXPECT_EQ(t.samba.CommandLines(), (std::vector<std::string>{"stop"}));
    EXPECT_EQ(ReadFile(kSmbConf).value_or(""), kWorkgroupGlobal);
}
