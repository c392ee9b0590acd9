// Daemon control by service bits: which start scripts run with which word,
// in what order, the result bits, the service lock around the run and the
// "service" plug-ins of a network change.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_netservice.h"
#include "vlibc_error.h"
#include "vlibc_lock.h"

using namespace vemo::test;

namespace {

// SetUp puts a recorder in place of each script listed here, so a test that makes VLIBNetService
// run a script outside the list has to install it itself or it will leave no trace in the order.
const char *const kRcScripts[] = {
    "S81atalk.sh",        "S80samba.sh",         "S99ftpd.sh",     "S86vemodms.sh",      "S66vemoindexd.sh",
    "S20pgsql.sh",        "S21mysql.sh",         "S23vemologd.sh", "S82surveillance.sh", "S97apache-sys.sh",
    "S97apache-user.sh",  "S97apache-webdav.sh", "S55cupsd.sh",    "S56gcpd.sh",         "S04crond.sh",
    "S77vemomkthumbd.sh", "S88vemomkflvd.sh",    "S83nfsd.sh",     "S99avahi.sh",        "S13vemorelayd.sh",
    "S78iscsitrg.sh",     "S11nslcd.sh",         "S10slapd.sh",    "S02pppoerelay.sh",   "S84rsyncd.sh",
    "S85vemonetbkpd.sh",  "S95sshd.sh",
};

// A program that appends "<name> <arguments>" to /tmp/rc.order, runs the
// snippet and exits 0 unless the snippet exits first.
void Recorder(const std::string &path, const std::string &snippet = "")
{
    // With no slash in the path, rfind gives npos and npos + 1 wraps to 0, so the whole string
    // becomes the name.
    std::string name = path.substr(path.rfind('/') + 1);
    // The echo comes before the snippet so that a call is recorded even when the snippet makes the
    // script fail. The closing "exit 0" hides the status of a snippet that falls through: "[ $1 =
    // stop ] && exit 1" fails only the stop, although its test also returns non-zero for "start".
    WriteFile(path, "#!/bin/sh\necho \"" + name + " $*\" >> /tmp/rc.order\n" + snippet + "\nexit 0\n", 0755);
}

// Reads back what the recorders wrote, one entry per call, oldest first. A missing file gives an
// empty vector, so "nothing ran" and "no record yet" look the same. The file is only read, so a
// test with several runs unlinks it between them.
std::vector<std::string> Order()
{
    std::vector<std::string> lines;
    std::string all = ReadFile("/tmp/rc.order").value_or("");
    for (size_t start = 0; start < all.size();) {
        size_t nl = all.find('\n', start);
        // Without a final newline nl is npos; the count is then far larger than the rest of the
        // text and substr cuts it to what is left. Trailing blanks go next, because a call without
        // arguments is recorded as "name " with the blank before an empty $*.
        std::string line = all.substr(start, nl - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        start = nl == std::string::npos ? all.size() : nl + 1;
    }
    return lines;
}

// A process whose command line begins with `argv0` (a sleeping process).
class NetService : public ::testing::Test {
protected:
    // Besides the framework's call before each test, the table test calls this once per row to
    // undo the changes of the row before. It rewrites scripts and settings but leaves
    // /tmp/rc.order alone.
    void SetUp() override
    {
        for (const char *s : kRcScripts) Recorder(std::string("/usr/vemo/etc/rc.d/") + s);
        Recorder("/usr/bin/killall");
        Recorder("/usr/sbin/exportfs");
        // Both settings files start empty, so no run... key is set. Tests that need a service
        // enabled write the key themselves, and the rows for a disabled reload depend on its
        // absence.
        WriteFile("/etc/vemoinfo.conf", "");
        WriteFile("/etc.defaults/vemoinfo.conf", "");
    }
    // Replaces a script's recorder with one that also runs the snippet. The call is still
    // recorded, and the replacement lasts until SetUp runs again.
    static void Snippet(const std::string &script, const std::string &snippet)
    {
        Recorder("/usr/vemo/etc/rc.d/" + script, snippet);
    }
};

}  // namespace

// Each row is one call with its own scripts, checked for both the exact calls and the returned
// bits. A row's mask and result use different numbering: mask 0x10 runs the FTP script but is
// answered with 0x8.
TEST_F(NetService, RowsRunTheirScriptsWithOneWord)
{
    {
        struct Case {
            const char *what;
            unsigned mask;
            // 1 is stop, 2 start, 3 restart and 4 reload, as the script words show; 5 stands for a
            // value outside the known actions.
            int action;
            std::map<std::string, std::string> snippets;  // script -> snippet; "" removes it
            std::vector<std::string> calls;
            // A daemon's bit is set when its action succeeded. For a restart made of stop and
            // start, only the start counts: the AFP row whose stop exits 1 still gives 0x1. Where
            // several scripts share one bit, one success is enough: print reload with a failing
            // S56gcpd.sh gives 0x800, and only both failing gives 0.
            unsigned result;
            // clang-format off
        } cases[] = {
            {"smb stop", 0x4, 1, {}, {"S80samba.sh stop"}, 0x4},
            {"smb stop failing", 0x4, 1, {{"S80samba.sh", "exit 1"}}, {"S80samba.sh stop"}, 0},
            {"smb restart", 0x4, 3, {}, {"S80samba.sh stop", "S80samba.sh start"}, 0x4},
            {"smb start missing", 0x4, 2, {{"S80samba.sh", ""}}, {}, 0},
            {"afp stop", 0x1, 1, {}, {"S81atalk.sh stop"}, 0x1},
            {"afp start failing", 0x1, 2, {{"S81atalk.sh", "exit 1"}}, {"S81atalk.sh start"}, 0},
            {"afp restart, stop failing", 0x1, 3, {{"S81atalk.sh", "[ $1 = stop ] && exit 1"}},
             {"S81atalk.sh stop", "S81atalk.sh start"}, 0x1},
            {"afp reload without afp configured", 0x1, 4, {}, {}, 0},
            {"ftp restart", 0x10, 3, {}, {"S99ftpd.sh restart"}, 0x8},
            {"ftp reload when disabled", 0x10, 4, {}, {}, 0},
            {"media server reload", 0x2, 4, {}, {"S86vemodms.sh restart"}, 0x100},
            {"indexing reload", 0x1000, 4, {}, {"S66vemoindexd.sh restart"}, 0x2000},
            {"thumbnails reload", 0x80, 4, {}, {}, 0},
            {"thumbnails restart, stop failing", 0x80, 3,
             {{"S77vemomkthumbd.sh", "[ $1 = stop ] && exit 1"}},
             {"S77vemomkthumbd.sh stop", "S77vemomkthumbd.sh start"}, 0x8000},
            {"crond restart", 0x8, 3, {}, {"S04crond.sh stop", "S04crond.sh start"}, 0x4000},
            {"crond restart missing", 0x8, 3, {{"S04crond.sh", ""}}, {}, 0},
            {"crond reload without pid file", 0x8, 4, {}, {}, 0},
            {"flvd stop", 0x4000, 1, {}, {"S88vemomkflvd.sh stop"}, 0x20000},
            {"surveillance restart", 0x2000, 3, {},
             {"S82surveillance.sh stop", "S82surveillance.sh start"}, 0x10000},
            {"print reload, one failing", 0x400, 4, {{"S56gcpd.sh", "exit 1"}},
             {"S55cupsd.sh reload", "S56gcpd.sh reload"}, 0x800},
            {"print start, both failing", 0x400, 2, {{"S55cupsd.sh", "exit 1"}, {"S56gcpd.sh", "exit 2"}},
             {"S55cupsd.sh start", "S56gcpd.sh start"}, 0},
            {"web servers restart", 0x80400040, 3, {},
             {"S97apache-sys.sh restart", "S97apache-user.sh restart", "S97apache-webdav.sh restart"},
             0x200},
            {"web server reload without pid file", 0x40, 4, {}, {}, 0},
            {"nfs reload without nfsd", 0x8000, 4, {}, {}, 0x40000},
            {"nfs stop", 0x8000, 1, {}, {"S83nfsd.sh stop"}, 0x40000},
            {"avahi reload", 0x20000, 4, {}, {}, 0},
            {"relayd reload", 0x40000, 4, {}, {"S13vemorelayd.sh hup"}, 0x100000},
            {"log daemon start failing", 0x80000, 2, {{"S23vemologd.sh", "exit 1"}},
             {"S23vemologd.sh start"}, 0},
            {"iscsi, ldap, pppoe relay stop", 0x2b00000, 1, {},
             {"S78iscsitrg.sh stop", "S11nslcd.sh stop", "S10slapd.sh stop", "S02pppoerelay.sh stop"},
             0x9c00000},
            {"spare bits restart", 0xa00, 3, {}, {}, 0x1000},
            {"spare bits stop", 0xa00, 1, {}, {}, 0x1040},
            {"sftp without the sftp service", 0x4000000, 2, {}, {}, 0},
            {"unknown action", 0xffffffff, 5, {}, {}, 0},
            {"bits of no daemon", 0x79000000, 2, {}, {}, 0},
        };
        // clang-format on
        for (const Case &c : cases) {
            // Names the row in a failure message, since all rows share the same two checks.
            SCOPED_TRACE(c.what);
            // Must come before the row's own snippets are applied, or it would overwrite them. It
            // also brings back scripts that an earlier row removed.
            SetUp();
            unlink("/tmp/rc.order");
            for (auto &[script, snippet] : c.snippets) {
                if (snippet.empty()) unlink(("/usr/vemo/etc/rc.d/" + script).c_str());
                else Snippet(script, snippet);
            }
            // The result is declared unsigned to hold bit patterns, while the call returns an int,
            // hence the cast. The null change means that the mask alone selects the daemons.
            EXPECT_EQ(VLIBNetService(c.mask, static_cast<NET_SERVICE_ACTION>(c.action), nullptr), (int)c.result);
            // Compares the whole list, so an extra call, a repeated one or a different order fails
            // the row as much as a missing call.
            EXPECT_EQ(Order(), c.calls);
        }
    }
}

TEST_F(NetService, RowsFollowTheirFixedOrder)
{
    // The database group bit 0x20 is left out because it puts its daemons into an order of its
    // own. 0x10000 is included although its start runs no script and adds no result bit.
    unsigned all = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x40 | 0x80 | 0x400 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 |
                   0x20000 | 0x40000 | 0x80000 | 0x100000 | 0x200000 | 0x400000 | 0x800000 | 0x2000000 | 0x80000000;
    // The 22 scripts below give 19 bits, because the three web servers share 0x200 and the two
    // print scripts share 0x800.
    EXPECT_EQ(VLIBNetService(all, NET_SERVICE_START, nullptr), 0x9ffeb0d);
    // The order does not follow the bit values: cron, mask 0x8, starts after printing, mask 0x400.
    EXPECT_EQ(Order(), (std::vector<std::string>{
                           "S81atalk.sh start",       "S80samba.sh start",         "S99ftpd.sh start",
                           "S86vemodms.sh start",     "S66vemoindexd.sh start",    "S97apache-sys.sh start",
                           "S97apache-user.sh start", "S97apache-webdav.sh start", "S55cupsd.sh start",
                           "S56gcpd.sh start",        "S04crond.sh start",         "S77vemomkthumbd.sh start",
                           "S88vemomkflvd.sh start",  "S82surveillance.sh start",  "S83nfsd.sh start",
                           "S99avahi.sh start",       "S13vemorelayd.sh start",    "S23vemologd.sh start",
                           "S78iscsitrg.sh start",    "S11nslcd.sh start",         "S10slapd.sh start",
                           "S02pppoerelay.sh start",
                       }));
}

TEST_F(NetService, DatabaseGroupActsOnItsDaemonsOnceInItsOrder)
{
    // 0x20 selects the whole group, while 0x2, 0x1000 and 0x2000 ask again for media server,
    // indexing and surveillance. Each of those scripts must still run only once.
    const unsigned mask = 0x20 | 0x2 | 0x1000 | 0x2000 | 0x800 | 0x200;
    // One bit for each of the six daemons. The log daemon's 0x200000 appears although its own mask
    // bit 0x80000 is not set, since the group brings it in. The spare bits 0x800 and 0x200, which
    // give 0x1000 when restarted alone, add nothing here.
    const unsigned all = 0x10000 | 0x100 | 0x2000 | 0x200000 | 0x20 | 0x10;
    // Stopping takes the dependants down first and the databases last, so none of them loses its
    // database while running. The start below brings the databases up first for the same reason.
    EXPECT_EQ(VLIBNetService(mask, NET_SERVICE_STOP, nullptr), (int)all);
    EXPECT_EQ(Order(),
              (std::vector<std::string>{"S82surveillance.sh stop", "S86vemodms.sh stop", "S66vemoindexd.sh stop",
                                        "S23vemologd.sh stop", "S20pgsql.sh stop", "S21mysql.sh stop"}));

    unlink("/tmp/rc.order");
    EXPECT_EQ(VLIBNetService(mask, NET_SERVICE_START, nullptr), (int)all);
    EXPECT_EQ(Order(),
              (std::vector<std::string>{"S20pgsql.sh start", "S21mysql.sh start", "S23vemologd.sh start",
                                        "S66vemoindexd.sh start", "S86vemodms.sh start", "S82surveillance.sh start"}));

    // Restart and reload: the dependants stop uncounted, the databases
    // restart, the dependants start again. A failing stop costs no bit.
    Snippet("S86vemodms.sh", "[ $1 = stop ] && exit 1");
    // This script fails for every word, so its restart fails and 0x10 drops out: 0x212130 becomes
    // 0x212120. The media server fails only its stop and keeps 0x100 through the later start.
    Snippet("S21mysql.sh", "exit 1");
    for (int action : {3, 4}) {
        SCOPED_TRACE(action);
        unlink("/tmp/rc.order");
        // Here the mask is 0x20 alone, yet all the dependants are stopped and started again.
        // Reload behaves exactly like restart for this group.
        EXPECT_EQ(VLIBNetService(0x20, static_cast<NET_SERVICE_ACTION>(action), nullptr), (int)(all & ~0x10u));
        EXPECT_EQ(Order(),
                  (std::vector<std::string>{"S82surveillance.sh stop", "S86vemodms.sh stop", "S66vemoindexd.sh stop",
                                            "S23vemologd.sh stop", "S20pgsql.sh restart", "S21mysql.sh restart",
                                            "S23vemologd.sh start", "S66vemoindexd.sh start", "S86vemodms.sh start",
                                            "S82surveillance.sh start"}));
    }
}

// These reloads find a process through its pid file and signal it instead of running a start
// script. The fake processes are children of the test, so waitpid can tell when and how one ended.
TEST_F(NetService, ReloadsSignalTheDaemonsOfTheirPidFiles)
{
    FakeProcess httpd("httpd"), crond("crond"), smbd("smbd"), nmbd("nmbd"), winbindd("winbindd");
    httpd.WritePidFile("/var/run/httpd-user.pid");
    crond.WritePidFile("/var/run/crond.pid");
    EXPECT_EQ(VLIBNetService(0x40 | 0x8, NET_SERVICE_RELOAD, nullptr), 0x200 | 0x4000);
    int status = 0;
    // Blocks until the process has ended, and must succeed before status is looked at. The next
    // check then shows that SIGHUP ended it.
    ASSERT_EQ(waitpid(httpd.Pid(), &status, 0), httpd.Pid());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP);

    // Samba: disabled means nothing is signalled.
    WriteFile("/etc/vemoinfo.conf", "runsamba=\"no\"\n");
    // The pid file exists before the disabled reload, so the 0 result comes from the setting and
    // not from a missing file.
    smbd.WritePidFile("/var/run/smbd.pid");
    EXPECT_EQ(VLIBNetService(0x4, NET_SERVICE_RELOAD, nullptr), 0);
    EXPECT_EQ(kill(smbd.Pid(), 0), 0);
    // Enabled: nmbd and smbd, and winbindd only in a domain.
    WriteFile("/etc/vemoinfo.conf", "runsamba=\"YES\"\ndomainjoined=\"no\"\n");
    nmbd.WritePidFile("/var/run/nmbd.pid");
    // winbindd gets its pid file while domainjoined is still "no", which leaves that setting as
    // the only reason for it to be passed over.
    winbindd.WritePidFile("/var/run/winbindd.pid");
    // The upper-case "YES" enables Samba just as "yes" does further down.
    EXPECT_EQ(VLIBNetService(0x4, NET_SERVICE_RELOAD, nullptr), 0x4);
    ASSERT_EQ(waitpid(smbd.Pid(), &status, 0), smbd.Pid());
    ASSERT_EQ(waitpid(nmbd.Pid(), &status, 0), nmbd.Pid());
    EXPECT_EQ(kill(winbindd.Pid(), 0), 0);
    WriteFile("/etc/vemoinfo.conf", "runsamba=\"yes\"\ndomainjoined=\"yes\"\n");
    // smbd and nmbd have ended and been reaped by now, so this shows that signalling winbindd
    // alone is enough for 0x4.
    EXPECT_EQ(VLIBNetService(0x4, NET_SERVICE_RELOAD, nullptr), 0x4);  // winbindd alone
    ASSERT_EQ(waitpid(winbindd.Pid(), &status, 0), winbindd.Pid());
    // Covers all the reloads above: neither a start script nor killall was recorded.
    EXPECT_TRUE(Order().empty());
}

TEST_F(NetService, FtpAndNfsReloadsRunTheirTools)
{
    // The FTP reload acts only with this key set; with the empty settings of the table row it
    // returns 0 and runs nothing.
    WriteFile("/etc/vemoinfo.conf", "runftpd=\"yes\"\n");
    EXPECT_EQ(VLIBNetService(0x10, NET_SERVICE_RELOAD, nullptr), 0x8);
    EXPECT_EQ(Order(), std::vector<std::string>{"killall -HUP ftpd"});
    unlink("/tmp/rc.order");
    Recorder("/usr/bin/killall", "exit 1");
    // The exit status of killall decides the bit, so a failing killall costs 0x8.
    EXPECT_EQ(VLIBNetService(0x10, NET_SERVICE_RELOAD, nullptr), 0);

    unlink("/tmp/rc.order");
    // The reload looks for a running process of this name. Without one it still reports 0x40000
    // but skips exportfs, as the table row shows; with one, the result depends on exportfs.
    FakeProcess nfsd("[nfsd]");
    EXPECT_EQ(VLIBNetService(0x8000, NET_SERVICE_RELOAD, nullptr), 0x40000);
    EXPECT_EQ(Order(), std::vector<std::string>{"exportfs -ar"});
    Recorder("/usr/sbin/exportfs", "exit 1");
    EXPECT_EQ(VLIBNetService(0x8000, NET_SERVICE_RELOAD, nullptr), 0);
}

TEST_F(NetService, SambaClearsTheCachedDomainShareListsUnlessStopped)
{
    WriteFile("/tmp/webfm/admin.webfm.domain.validshare", "x");
    // A neighbour in the same directory that must survive, showing that only the matching names
    // are removed.
    WriteFile("/tmp/webfm/other", "x");
    EXPECT_EQ(VLIBNetService(0x4, NET_SERVICE_STOP, nullptr), 0x4);
    EXPECT_TRUE(Exists("/tmp/webfm/admin.webfm.domain.validshare"));
    EXPECT_EQ(VLIBNetService(0x4, NET_SERVICE_START, nullptr), 0x4);
    EXPECT_FALSE(Exists("/tmp/webfm/admin.webfm.domain.validshare"));
    EXPECT_TRUE(Exists("/tmp/webfm/other"));
    // A reload that finds Samba disabled clears them too.
    WriteFile("/tmp/webfm/admin.webfm.domain.validshare", "x");
    // The result is 0 because Samba is not enabled in the empty settings, yet the cached list must
    // go all the same.
    EXPECT_EQ(VLIBNetService(0x4, NET_SERVICE_RELOAD, nullptr), 0);
    EXPECT_FALSE(Exists("/tmp/webfm/admin.webfm.domain.validshare"));
}

TEST_F(NetService, BackupAndRecoveryMarks)
{
    // This tool is not among the scripts SetUp installs, so the test needs its own recorder to see
    // the call.
    Recorder("/usr/vemo/bin/backup_taskcancel_all");
    WriteFile("/etc.defaults/vemoinfo.conf", "supportssh=\"no\"\n");
    // Network backup disabled: the tasks are cancelled, nothing else.
    EXPECT_EQ(VLIBNetService(0x100, NET_SERVICE_STOP, nullptr), 0);
    EXPECT_EQ(Order(), std::vector<std::string>{"backup_taskcancel_all"});
    unlink("/tmp/rc.order");
    WriteFile("/etc/vemoinfo.conf", "runnetbkp=\"yes\"\n");
    // With backup enabled, the tasks are cancelled before the two daemons stop, and the bit 0x80
    // is reported. The start that follows cancels nothing.
    EXPECT_EQ(VLIBNetService(0x100, NET_SERVICE_STOP, nullptr), 0x80);
    EXPECT_EQ(Order(),
              (std::vector<std::string>{"backup_taskcancel_all", "S84rsyncd.sh stop", "S85vemonetbkpd.sh stop"}));
    unlink("/tmp/rc.order");
    EXPECT_EQ(VLIBNetService(0x100, NET_SERVICE_START, nullptr), 0x80);
    EXPECT_EQ(Order(), (std::vector<std::string>{"S84rsyncd.sh start", "S85vemonetbkpd.sh start"}));
    unlink("/tmp/rc.order");
    // A restart is not carried out for this bit even with backup enabled: no script runs and no
    // bit is set.
    EXPECT_EQ(VLIBNetService(0x100, NET_SERVICE_RESTART, nullptr), 0);
    EXPECT_TRUE(Order().empty());

    WriteFile("/tmp/do_recover.chk", "");
    WriteFile("/tmp/do_recover_status.chk", "");
    // Only a stop removes the recovery marks; a start leaves them. Neither adds a result bit, so
    // the files themselves have to be checked.
    EXPECT_EQ(VLIBNetService(0x10000, NET_SERVICE_START, nullptr), 0);
    EXPECT_TRUE(Exists("/tmp/do_recover.chk"));
    EXPECT_EQ(VLIBNetService(0x10000, NET_SERVICE_STOP, nullptr), 0);
    EXPECT_FALSE(Exists("/tmp/do_recover.chk"));
    EXPECT_FALSE(Exists("/tmp/do_recover_status.chk"));
    EXPECT_EQ(VLIBNetService(0x10000, NET_SERVICE_STOP, nullptr), 0);  // already gone
}

TEST_F(NetService, HoldsTheServiceLockWhileScriptsRun)
{
    // The script tries the lock without waiting and writes what it found. flock opens the file
    // anew, so it conflicts with the lock held by the caller even though the script is its child.
    const std::string check =
        "if /usr/bin/flock -n /tmp/lock/lock_srvmgr true; then echo free; else echo held; fi "
        ">> /tmp/lockstate";
    Snippet("S80samba.sh", check);
    EXPECT_EQ(VLIBNetService(0x4, NET_SERVICE_RESTART, nullptr), 0x4);
    // Two lines, because a Samba restart runs the script once for stop and once for start; the
    // lock is held during both.
    EXPECT_EQ(ReadFile("/tmp/lockstate").value_or(""), "held\nheld\n");
    // Released afterwards: another process takes it at once.
    EXPECT_EQ(RunInChild([] { return VLIBCFileLock(FILE_LOCK_SRVMGR | FILE_LOCK_EXCLUSIVE, 0) == 0 ? 0 : 1; }), 0);
}

TEST_F(NetService, FailsWhenAnotherProcessHoldsTheLock)
{
    BackgroundChild holder([] { return VLIBCFileLock(FILE_LOCK_SRVMGR | FILE_LOCK_EXCLUSIVE, 0); });
    // The call below must not begin until the child has the lock, or it could take the lock itself
    // and succeed.
    ASSERT_TRUE(holder.Ready());
    SyslogCapture log;
    time_t start = time(nullptr);
    // -1 marks a call that could not run, as distinct from 0, which means that it ran and set no
    // bit.
    EXPECT_EQ(VLIBNetService(0x4, NET_SERVICE_STOP, nullptr), -1);
    time_t took = time(nullptr) - start;
    // The call has to wait for the lock before giving up. time() counts whole seconds, so the
    // measured value can be off by nearly one, and the check accepts a range.
    EXPECT_GE(took, 4);
    EXPECT_LE(took, 7);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0400);
    EXPECT_TRUE(log.Contains("lock failed")) << log.Joined();
    // Without the lock no script may run, not even the first.
    EXPECT_TRUE(Order().empty());
}

TEST_F(NetService, RefusesAMaskWithoutChange)
{
    SyslogCapture log;
    // A change record without flags counts as no change, so it is refused with mask 0 just like a
    // null pointer. With a flag set, mask 0 is accepted, as the hostname change in the next test
    // shows.
    NET_SERVICE_CHANGE_INFO none = {{0, 0, 0}, 0};
    EXPECT_EQ(VLIBNetService(0, NET_SERVICE_RESTART, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VLIBNetService(0, NET_SERVICE_RESTART, &none), -1);
    // The message is checked in two pieces, leaving open what stands between the brackets.
    EXPECT_TRUE(log.Contains("VLIBNetService(")) << log.Joined();
    EXPECT_TRUE(log.Contains("):  bad parameter")) << log.Joined();
    EXPECT_TRUE(Order().empty());
}

TEST_F(NetService, ChangeAddsItsDaemonsAndRunsTheServicePlugins)
{
    // The version query is answered and left before anything is recorded, so only the --pre and
    // --post calls appear in the order. The plug-in then tries the lock and writes the variables
    // it was given next to the scripts' own entries.
    WriteFile("/usr/libexec/service/watch",
              "#!/bin/sh\n"
              "[ \"$1\" = --sdk-mod-ver ] && { echo 1.0; exit 0; }\n"
              "if /usr/bin/flock -n /tmp/lock/lock_srvmgr true; then l=free; else l=held; fi\n"
              "echo \"plugin $1 ip=$SERVICE_IP_CHANGE host=$SERVICE_HOSTNAME_CHANGE "
              "mtu=$SERVICE_MTU_CHANGE action=$SERVICE_DAEMON_ACTION result=$RESULT $l\" "
              ">> /tmp/rc.order\n",
              0755);
    Snippet("S99avahi.sh", "exit 1");
    NET_SERVICE_CHANGE_INFO host = {{0, 0, 0}, NET_SERVICE_CHANGE_HOSTNAME};
    // An error code left by earlier work must not disturb the run: the plug-in still sees result=0
    // before it, and the call returns its bits as usual.
    VLIBCErrorStateSet(0x1234, "caller", 1);
    // The mask is 0, so all four daemons come from the hostname change. AFP gives 0x1, Samba 0x4
    // and the PPPoE relay 0x800000, while the failing avahi gives nothing: 0x800005 in all.
    EXPECT_EQ(VLIBNetService(0, NET_SERVICE_RESTART, &host), 0x800005);
    // The --pre call runs under the lock and before any script, the --post call after the last
    // script and with the lock released. RESULT is passed in decimal: 8388613 is 0x800005.
    EXPECT_EQ(Order(), (std::vector<std::string>{"plugin --pre ip=0 host=1 mtu=0 action=3 result=0 held",
                                                 "S81atalk.sh stop", "S81atalk.sh start", "S80samba.sh stop",
                                                 "S80samba.sh start", "S99avahi.sh restart", "S02pppoerelay.sh restart",
                                                 "plugin --post ip=0 host=1 mtu=0 action=3 result=8388613 free"}));

    // An unknown action acts on nothing; the plug-ins still hear of it.
    unlink("/tmp/rc.order");
    NET_SERVICE_CHANGE_INFO ip = {{0, 0, 0}, NET_SERVICE_CHANGE_IP | NET_SERVICE_CHANGE_MTU};
    // Mask 0x4 names Samba, but action 5 has no meaning for it, so no script runs and both plug-in
    // calls report result=0.
    EXPECT_EQ(VLIBNetService(0x4, static_cast<NET_SERVICE_ACTION>(5), &ip), 0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"plugin --pre ip=1 host=0 mtu=1 action=5 result=0 held",
                                                 "plugin --post ip=1 host=0 mtu=1 action=5 result=0 free"}));
}

// Stands outside the fixture, so it installs the recorders and settings itself. exportfs is not
// replaced, since without an nfsd process the reload does not call it.
TEST(FileServiceReload, ReloadsTheFileServices)
{
    {
        for (const char *s : kRcScripts) Recorder(std::string("/usr/vemo/etc/rc.d/") + s);
        Recorder("/usr/bin/killall");
        WriteFile("/etc/vemoinfo.conf", "runftpd=\"yes\"\nrunsamba=\"yes\"\n");
        FakeProcess smbd("smbd");
        smbd.WritePidFile("/var/run/smbd.pid");
        // FTP by killall, SMB by signal, NFS without nfsd; no AFP configured and
        // no SFTP service on this box.
        EXPECT_EQ(VEMOFileServiceReload(), 0x8 | 0x4 | 0x40000);
        // Only FTP leaves an entry: SMB is reloaded by a signal, and NFS reports its bit without
        // running a tool.
        EXPECT_EQ(Order(), std::vector<std::string>{"killall -HUP ftpd"});
    }
}
