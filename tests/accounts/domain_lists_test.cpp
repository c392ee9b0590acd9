// Trusted domains and the domain user and group lists: wbinfo and net are
// recording fakes, the databases are checked with SQLite.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "domain_fixture.h"
#include "testkit.h"
#include "vemo_valid_user.h"
#include "vemo_win_join.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace domain_test;

namespace {

// Checks how trusted domains are found and how their users end up in a database. Discovery asks
// wbinfo and net and writes domain_list; a build then fetches the users of the domains into one
// text file per domain and loads these into SQLite with one table per domain. A pid file in /tmp
// keeps two builds from running together. Some tests write domain_list themselves and skip
// discovery. Builds started in the background need a wait for both the database and the removal of
// the pid file, while wins_domain_ug_build is finished when it returns.
const char kPrivate[] = "/usr/vemo/etc/private/";
const char kUserDb[] = "/usr/vemo/etc/private/.db.domain_user";

std::string Priv(const std::string &name) { return kPrivate + name; }

// An ADS member of CORP that trusts CHILD; net answers per domain.
void AdsMember(const std::string &netShell)
{
    // wbinfo also lists "../x" and an empty line. Domain names become parts of file names in the
    // private directory, so a name with a path in it has to be skipped.
    BoxSettings(kAdsGlobal);
    InstallFakeTool("/usr/vemo/bin/wbinfo",
                    Recording("case \"$*\" in\n"
                              "'-e --verbose') printf '[CORP]\\nFQDN=CORP.EXAMPLE.COM\\nCORP.EXAMPLE.COM=CORP\\n"
                              "[CHILD]\\nFQDN=CHILD.EXAMPLE.COM\\nCHILD.EXAMPLE.COM=CHILD\\n';;\n"
                              "'-e') printf 'CORP\\nCHILD\\n../x\\n\\n';;\n"
                              "esac"));
    InstallFakeTool("/usr/vemo/bin/net", Recording(netShell));
}

// Columns are joined with "|" and a null value reads "NULL". A failed open or statement gives no
// rows, the same as an empty table, so callers compare with rows they expect to exist.
std::vector<std::string> Query(const std::string &db, const std::string &sql)
{
    std::vector<std::string> rows;
    sqlite3 *h = nullptr;
    // Read-only, so that asking for a database that was not built does not create it.
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            h, sql.c_str(),
            [](void *p, int n, char **v, char **) {
                std::string row;
                for (int i = 0; i < n; i++) row += (i ? "|" : "") + std::string(v[i] ? v[i] : "NULL");
                static_cast<std::vector<std::string> *>(p)->push_back(row);
                // Any other value would make sqlite3_exec stop after this row.
                return 0;
            },
            &rows, nullptr);
    }
    // SQLite can hand out a handle even when the open fails, so it is closed on both paths.
    sqlite3_close(h);
    return rows;
}

bool Lacks(const std::string &path) { return !Exists(path); }

}  // namespace

TEST(TrustDomains, ASlowDomainIsLeftOutTheOwnWorkgroupStays)
{
    // CORP's authentication fails fast, CHILD's never ends in time.
    AdsMember(
        "case \"$*\" in\n"
        "'ads auth -P') exit 1;;\n"
        "'ads auth -S CHILD.EXAMPLE.COM -P') sleep 40;;\n"
        "'ads info') exit 0;;\n"
        "*) exit 1;;\n"
        "esac");
    SyslogCapture log;
    ASSERT_EQ(wins_get_all_trust_domain(), 0);
    // The own domain stays in the list although its authentication failed; CHILD, whose answer
    // takes 40 seconds, is dropped.
    EXPECT_EQ(ReadFile(Priv("domain_list")).value_or(""), "CORP\n");
    EXPECT_TRUE(log.Contains("domain [CORP] auth/bind fail")) << log.Joined();
    EXPECT_TRUE(log.Contains("domain [CHILD] DNS check LDAP srv fail")) << log.Joined();
    EXPECT_TRUE(log.Contains("skip domain name [../x]")) << log.Joined();

    char fqdn[64], name[64];
    // Names are still translated for a domain that is left out of the list, in both directions and
    // regardless of case.
    ASSERT_EQ(wins_trust_domain_fqdn_get("child", fqdn, sizeof fqdn), 0);
    EXPECT_STREQ(fqdn, "CHILD.EXAMPLE.COM");
    ASSERT_EQ(wins_trust_domain_name_get("child.example.com", name, sizeof name), 0);
    EXPECT_STREQ(name, "CHILD");
    SzList *list = VLIBCSzListAlloc(256);
    ASSERT_EQ(wins_trust_domain_list_get(&list), 0);
    ASSERT_EQ(list->nItem, 1);
    EXPECT_STREQ(VLIBCSzListGet(list, 0), "CORP");
    VLIBCSzListFree(list);
}

TEST(TrustDomains, NeedTheCapability)
{
    BoxSettings(kAdsGlobal);
    // Takes away the supporttrustdomain entry that BoxSettings has just written, so it must come
    // after it.
    WriteFile("/etc.defaults/vemoinfo.conf", "");
    EXPECT_EQ(wins_get_all_trust_domain(), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0xD900);
    EXPECT_EQ(wins_get_domain_ug_ex(0, "CORP"), -1);
    // The own workgroup is compared without regard to case and needs no capability. A name that
    // differs gives 0 and also sets the error code checked below.
    EXPECT_EQ(wins_is_own_workgroup("corp"), 1);
    EXPECT_EQ(wins_is_own_workgroup("CHILD"), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0F00);
}

TEST(DomainLists, BuildOfAllDomainsFillsOneTablePerDomain)
{
    AdsMember(
        "case \"$*\" in\n"
        "'ads auth'*) exit 0;;\n"
        "'ads user -S CHILD.EXAMPLE.COM -P') printf 'CHILD\\\\carol\\n';;\n"
        "'ads user -P') printf 'CORP\\\\alice\\r\\nbob\\n';;\n"
        "getauthuser) printf 'CORP\\\\administrator%%S3cr3t!\\n';;\n"
        "*) exit 1;;\n"
        "esac");
    WriteFile("/usr/vemo/etc/private/kdc_ip", "");
    // A list of a domain that is no longer known; the build is expected to delete it.
    WriteFile(Priv("domain_user.OLD"), "OLD\\x\n");
    ASSERT_EQ(wins_get_all_trust_domain(), 0);
    ASSERT_EQ(ReadFile(Priv("domain_list")).value_or(""), "CORP\nCHILD\n");
    ASSERT_EQ(user_domain_list_refresh(0), 0);
    // Both conditions are needed: before the builder has written its pid file, the absence of that
    // file alone would already hold.
    ASSERT_TRUE(WaitFor([] { return Exists(kUserDb) && Lacks("/tmp/domain_user.pid"); }, 60));
    EXPECT_FALSE(Exists(Priv("domain_user.OLD")));
    EXPECT_EQ(ReadFile(Priv("domain_user.CORP")).value_or(""), "CORP\\alice\r\nbob\n");
    // The text file keeps net's output byte for byte, while the table has it tidied: the carriage
    // return after alice is gone and bob, who came without a domain, is stored as CORP\\bob.
    EXPECT_EQ(Query(kUserDb, "SELECT Name FROM CORP ORDER BY Id"),
              (std::vector<std::string>{"CORP\\alice", "CORP\\bob"}));
    EXPECT_EQ(Query(kUserDb, "SELECT Name FROM CHILD"), (std::vector<std::string>{"CHILD\\carol"}));
    EXPECT_EQ(Query(kUserDb, "SELECT name FROM sqlite_master WHERE type='index' ORDER BY name"),
              (std::vector<std::string>{"CHILD_Index", "CORP_Index"}));
    EXPECT_EQ(Query(kUserDb, "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
    char real[64];
    ASSERT_EQ(USERGetRealUsername("corp\\ALICE", real, sizeof real), 0);
    EXPECT_STREQ(real, "CORP\\alice");
    // A finished build leaves neither temporary files nor SQLite journals beside the results.
    for (const std::string &name : ListDir(kPrivate)) {
        EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
        EXPECT_EQ(name.find("-journal"), std::string::npos) << name;
    }
    // A fresh database needs no new build.
    EXPECT_EQ(wins_file_is_stale(kUserDb), 0);
    EXPECT_EQ(wins_file_is_empty(kUserDb), 0);
    // A missing file is an error, which differs from the 0 given for a file with content.
    EXPECT_EQ(wins_file_is_empty(Priv("missing").c_str()), -1);
}

TEST(DomainLists, AnEmptyFetchKeepsTheDomainsOldList)
{
    // net succeeds here but prints nothing, so the exit status alone cannot tell that the fetch
    // brought no users.
    AdsMember("case \"$1 $2\" in\n'ads user') exit 0;;\n*) exit 1;;\nesac");
    WriteFile(Priv("domain_list"), "CORP\nCHILD\n");
    WriteFile(Priv("trust_domain_info"), "[CHILD]\nFQDN=CHILD.EXAMPLE.COM\n");
    WriteFile(Priv("domain_user.CHILD"), "CHILD\\carol\n");
    WriteFile(Priv("domain_user.CORP"), "CORP\\alice\n");
    SzList *domains = VLIBCSzListAlloc(256);
    // Given in small letters; the list file and table are still found under CHILD.
    VLIBCSzListPush(&domains, "child");
    // The fetcher retries 5 times 3 seconds apart before it gives up.
    EXPECT_EQ(wins_domain_ug_build(0, &domains), 0);
    VLIBCSzListFree(domains);
    EXPECT_EQ(ReadFile(Priv("domain_user.CHILD")).value_or(""), "CHILD\\carol\n");
    EXPECT_EQ(Query(kUserDb, "SELECT Name FROM CHILD"), (std::vector<std::string>{"CHILD\\carol"}));
    EXPECT_FALSE(Exists("/tmp/domain_user.pid"));
}

// The pid file is in /tmp: a second name of root's file put there (another
// daemon's pid file, linked in) names no builder: it is neither believed
// nor written through.
TEST(DomainLists, AHardLinkAtThePidFileNamesNoBuilder)
{
    AdsMember("case \"$1 $2\" in\n'ads user') printf 'CORP\\\\alice\\n';;\n*) exit 1;;\nesac");
    WriteFile(Priv("domain_list"), "CORP\n");
    FakeProcess daemon("vemodaemon");
    daemon.WritePidFile("/tmp/daemon.pid");
    const std::string before = ReadFile("/tmp/daemon.pid").value();
    // Both names now lead to the same file, so a pid written through the second name would show up
    // in the comparison of daemon.pid below.
    ASSERT_EQ(link("/tmp/daemon.pid", "/tmp/domain_user.pid"), 0);
    SzList *domains = VLIBCSzListAlloc(256);
    VLIBCSzListPush(&domains, "CORP");
    EXPECT_EQ(wins_domain_ug_build(0, &domains), 0);
    VLIBCSzListFree(domains);
    EXPECT_EQ(ReadFile("/tmp/daemon.pid").value_or(""), before);
    EXPECT_EQ(Query(kUserDb, "SELECT Name FROM CORP"), (std::vector<std::string>{"CORP\\alice"}));
    // Just the linked name is removed; daemon.pid has been read with its old content above.
    EXPECT_FALSE(Exists("/tmp/domain_user.pid"));
    // Signal 0 delivers nothing and merely asks whether the process exists, so this proves that
    // the daemon was not killed as a supposed builder.
    EXPECT_EQ(kill(daemon.Pid(), 0), 0);
}

TEST(DomainLists, BuilderPidFiles)
{
    AdsMember("case \"$1 $2\" in\n'ads user') printf 'CORP\\\\alice\\n';;\n*) exit 1;;\nesac");
    WriteFile(Priv("domain_list"), "CORP\n");
    {
        // A live builder: nothing more starts.
        FakeProcess builder("vemobuilder");
        builder.WritePidFile("/tmp/domain_user.pid");
        FakeTool rec = InstallFakeTool("/usr/vemo/bin/net", Recording());
        // With a builder at work the background request reports success and starts nothing,
        // whereas the direct build below returns -1.
        EXPECT_EQ(wins_get_domain_ug_ex(0, nullptr), 0);
        SzList *domains = VLIBCSzListAlloc(256);
        VLIBCSzListPush(&domains, "CORP");
        SyslogCapture log;
        EXPECT_EQ(wins_domain_ug_build(0, &domains), -1);
        EXPECT_TRUE(log.Contains("Other process are updating the domain user/group."));
        VLIBCSzListFree(domains);
        // Gives a builder started by mistake the time to call net before the record is read.
        sleep(2);
        EXPECT_TRUE(rec.Calls().empty());
        EXPECT_TRUE(Exists("/tmp/domain_user.pid"));
    }
    // The builder is gone; its pid file names a dead process, then one
    // that is no group leader, then pid 1.
    BackgroundChild member([] { return 0; });
    // Pid 1 belongs to a living process, so the mere existence of the process named in the file
    // must not be enough to hold back a build.
    for (std::string stale : {std::string("999999\n"), std::to_string(member.Pid()) + "\n", std::string("1\n")}) {
        SCOPED_TRACE(stale);
        // Without this the database of the previous round would satisfy the wait at once.
        unlink(kUserDb);
        WriteFile("/tmp/domain_user.pid", stale);
        InstallFakeTool("/usr/vemo/bin/net",
                        Recording("case \"$1 $2\" in\n'ads user') printf 'CORP\\\\alice\\n';;\n*) exit 1;;\nesac"));
        ASSERT_EQ(wins_get_domain_ug_ex(0, "CORP"), 0);
        EXPECT_TRUE(WaitFor([] { return Exists(kUserDb) && Lacks("/tmp/domain_user.pid"); }, 60));
        EXPECT_EQ(Query(kUserDb, "SELECT Name FROM CORP"), (std::vector<std::string>{"CORP\\alice"}));
    }
}
