// Fixtures of the domain tests: smb.conf, the box's settings and recording
// fakes of the Samba and Kerberos tools.
#ifndef DOMAIN_FIXTURE_H
#define DOMAIN_FIXTURE_H

#include <string.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testkit.h"
#include "vemo_win_join.h"

namespace domain_test {

using vemo::test::FakeTool;
using vemo::test::FakeToolOptions;
using vemo::test::InstallFakeTool;
using vemo::test::ReadFile;
using vemo::test::WriteFile;

inline const char kSmbConf[] = "/usr/vemo/etc/smb.conf";
inline const char kState[] = "/var/log/winlock.state";

inline const char kPassword[] = "S3cr3t!";

// An ADS member's smb.conf, as a box in a domain has it.
inline const char kAdsGlobal[] =
    "[global]\n"
    "\tsecurity=ads\n"
    "\trealm=CORP.EXAMPLE.COM\n"
    "\tworkgroup=CORP\n"
    "\tpassword server=dc1.corp.example.com\n"
    "\tclient NTLMv2 auth=yes\n"
    "\tclient ldap sasl wrapping=sign\n"
    "\tserver string=Vemo box\n"
    "[homes]\n"
    "\tpath=/volume1/homes\n";

inline const char kWorkgroupGlobal[] =
    "[global]\n"
    "\tsecurity=user\n"
    "\tworkgroup=WORKGROUP\n"
    "\tserver string=Vemo box\n"
    "\tnetbios name=VEMOBOX\n";

// The settings every domain test starts from.
inline void BoxSettings(const std::string &smbConf = kWorkgroupGlobal)
{
    WriteFile(kSmbConf, smbConf);
    WriteFile("/etc/vemoinfo.conf", "runsamba=\"yes\"\ndomainjoined=\"no\"\n");
    WriteFile("/etc.defaults/vemoinfo.conf", "supporttrustdomain=\"yes\"\n");
    WriteFile("/etc/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\nhosts: files dns\n");
    vemo::test::MakeDirs("/usr/vemo/etc/private");
}

inline FakeToolOptions Recording(const std::string &shell = "", int status = 0, bool input = false)
{
    FakeToolOptions o;
    o.env = {"PASSWD", "PATH"};
    o.shell = shell;
    o.status = status;
    o.read_stdin = input;
    return o;
}

// The tools of a join; each shell snippet sees the arguments as "$@".
struct Tools {
    FakeTool net, kinit, nmblookup, wbinfo, synctime, dctest, samba;
};

// net for a domain that accepts the join: realm, LDAP servers and the
// winbind account; smb.ads is copied aside for testparm.
inline const char kNetAccepting[] =
    "case \"$1 $2\" in\n"
    "'ads info') echo 'Realm=CORP.EXAMPLE.COM';;\n"
    "'lookup ldap') echo '127.0.0.1:389';;\n"
    "'ads join'|'rpc join') cp /usr/vemo/etc/smb.ads /tmp/smb.ads.copy; echo \"Joined with $*\";;\n"
    "'getauthuser ') printf 'CORP\\\\administrator%%S3cr3t!\\n';;\n"
    "'ads user') printf 'CORP\\\\alice\\r\\nbob\\n';;\n"
    "'ads group') printf 'CORP\\\\Domain Users\\n';;\n"
    "esac\n";

inline const char kWbinfoCorp[] =
    "case \"$*\" in\n"
    "'-e --verbose') printf '[CORP]\\nFQDN=CORP.EXAMPLE.COM\\nCORP.EXAMPLE.COM=CORP\\n';;\n"
    "'-e') echo CORP;;\n"
    "-D*) echo 'SID               : S-1-5-21-100-200-300';;\n"
    "esac\n";

inline Tools InstallTools(const std::string &netShell = kNetAccepting, const std::string &kinitShell = "")
{
    Tools t;
    t.net = InstallFakeTool("/usr/vemo/bin/net", Recording(netShell));
    t.kinit = InstallFakeTool("/usr/vemo/sbin/kinit", Recording(kinitShell, 0, true));
    FakeToolOptions nmb = Recording();
    nmb.output =
        "Looking up status of 127.0.0.1\n"
        "\tVEMOBOX         <00> -         B <ACTIVE>\n"
        "\tCORP            <1c> - <GROUP> B <ACTIVE>\n";
    t.nmblookup = InstallFakeTool("/usr/vemo/bin/nmblookup", nmb);
    t.wbinfo = InstallFakeTool("/usr/vemo/bin/wbinfo", Recording(kWbinfoCorp));
    t.synctime = InstallFakeTool("/usr/vemo/bin/vemosyncdctime", Recording());
    t.dctest = InstallFakeTool("/usr/vemo/bin/vemodctest", Recording());
    t.samba = InstallFakeTool("/usr/vemo/etc/rc.d/S80samba.sh", Recording());
    return t;
}

// Waits (at most `seconds`) until `done` holds.
inline bool WaitFor(const std::function<bool()> &done, int seconds = 30)
{
    for (int i = 0; i < seconds * 20; i++) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// The value of "key=" in the [global] section of smb.conf as written
// ("\tkey=value"), or "<missing>".
inline std::string GlobalValue(const std::string &key)
{
    std::string conf = ReadFile(kSmbConf).value_or("");
    std::string head = conf.substr(0, conf.find("\n[", 1));
    std::string tag = "\n\t" + key + "=";
    size_t at = head.find(tag);
    if (at == std::string::npos) return "<missing>";
    size_t end = head.find('\n', at + 1);
    return head.substr(at + tag.size(), end - at - tag.size());
}

// testparm's verdict on a configuration file: its standard error (where it
// reports unknown parameters) and its dump of [global].
struct TestparmResult {
    int status;
    std::string out, err;
};

inline TestparmResult Testparm(const std::string &path)
{
    std::string out = "/tmp/testparm.out", err = "/tmp/testparm.err";
    std::string cmd = "testparm -s --suppress-prompt '" + path + "' >" + out + " 2>" + err;
    int status = system(cmd.c_str());
    return {status, ReadFile(out).value_or(""), ReadFile(err).value_or("")};
}

// Every environment and argument vector a fake saw, for the checks that the
// password went nowhere else.
inline bool ArgvHolds(const FakeTool &tool, const std::string &text)
{
    for (auto &c : tool.Calls())
        for (auto &a : c.argv)
            if (a.find(text) != std::string::npos) return true;
    return false;
}

inline bool EnvHolds(const FakeTool &tool, const std::string &name)
{
    for (auto &c : tool.Calls()) {
        auto it = c.env.find(name);
        if (it != c.env.end() && it->second) return true;
    }
    return false;
}

}  // namespace domain_test

#endif
