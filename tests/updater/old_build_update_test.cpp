// A plain update of the simulated box from an old build: the box's system
// holds the configuration of that build (tools/simbox.d/config/), the
// migration runs every row of the build table that the build needs, none
// fails, and the files that change are the ones the rows convert. A second
// migration of the migrated box changes no byte.
#include <algorithm>
#include <functional>
#include <set>

#include "box_config.h"
#include "updater/migration/config_update.h"
#include "updater_fixture.h"
#include "vemo_crontab.h"
#include "vemo_sched.h"
#include "vlibc_encoding.h"
#include "vlibc_file.h"

using namespace box_config;
using vemo::test::Exists;
using vemo::test::ReadFile;

namespace {

// Passed to RunUpdater for the repeated migrations of the second test; the first migration of a
// box comes from MakeBox, which is not given this path.
const std::string kUpdater = "/volume1/upd@te/updater";

// An absent file reads as the text "<missing>", so a failed comparison prints that word instead of
// the test having to unwrap an empty result.
std::string Content(const std::string &path) { return ReadFile(path).value_or("<missing>"); }

std::string Value(const std::string &file, const std::string &key)
{
    char buf[512] = {};
    return VLIBCFileGetKeyValue(file.c_str(), key.c_str(), buf, sizeof buf, 0) > 0 ? buf : "<none>";
}

std::string SectionValue(const std::string &file, const std::string &section, const std::string &key)
{
    char buf[512] = {};
    return VLIBCFileGetSectionValue(file.c_str(), section.c_str(), key.c_str(), buf, sizeof buf) >= 0 ? buf : "<none>";
}

// The clear text of a stored scrambled password.
std::string Unscrambled(const std::string &stored)
{
    // When the decryption fails, the stored text comes back inside a marker, so a password left in
    // clear can't equal the expected one and the failure message shows what was stored.
    char plain[512] = {};
    return VLIBCryptSzDecrypt(stored.c_str(), plain, sizeof plain) ? plain : "<not scrambled: " + stored + ">";
}

std::vector<std::string> Lines(const std::string &path) { return vemo::test::FileLines(path); }

// The files the migration of every build from 3700 down changes, and those
// that the rows of builds up to 3202 add (what became of each: new,
// removed or changed).
const std::map<std::string, std::string> kChangedFrom3700 = {
    {"/etc/config_update.done", "new"},
    {"/etc/crontab", "changed"},
    {"/etc/ddns.conf", "changed"},
    {"/etc/hostname", "new"},
    {"/etc/nfs/vemo_nfs_conf", "changed"},
    {"/etc/vemoinfo.conf", "changed"},
    {"/usr/vemo/etc/vemosms.conf", "changed"},
    {"/usr/vemo/etc/vemovpnclient/openvpn/client_ovpn_1", "changed"},
    {"/usr/vemo/etc/vemovpnclient/openvpn/ovpn_1.conf", "changed"},
    {"/var/log/vemoconn.log", "removed"},
    {"/var/log/vemosys.log", "removed"},
    {"/var/log/vemolog/vemoconn.log", "new"},
    {"/var/log/vemolog/vemosys.log", "new"},
    {"/volume1/backup/task1/photo/2012/.MetaUpdate", "new"},
};
// Merged into the map above for builds up to 2000. The two share no path: a file that rows of both
// groups touch, such as /etc/crontab or /etc/vemoinfo.conf, is listed above only.
const std::map<std::string, std::string> kChangedFrom2000 = {
    {"/etc/ntp.conf", "changed"},
    {"/etc/ntp.conf.pool", "removed"},
    {"/etc/vemolocalbkp.conf", "changed"},
    {"/etc/vemonetbkp.conf", "changed"},
    {"/usr/local/etc/rc.d/AudioHall.sh", "removed"},
    {"/usr/vemo/etc.defaults/smb.conf", "changed"},
    {"/usr/vemo/etc/private/smbpasswd", "changed"},
    {"/usr/vemo/etc/scheduled_tasks", "new"},
    {"/usr/vemo/etc/services.d/vemo_tftpsys.sc", "new"},
    {"/usr/vemo/etc/sites-available/photo.alt_port.conf", "changed"},
    {"/usr/vemo/etc/smarttasks.info", "removed"},
    {"/usr/vemo/etc/smb.conf", "changed"},
    {"/usr/vemo/etc/snmpd.conf", "changed"},
};

// What one row (or a group of rows) converted, checked on the box when the
// old build needs the row.
struct Conversion {
    // 0 means the check applies to any old build. Otherwise it applies when this number is at
    // least the old build's, the same comparison that selects the expected rows of the build
    // table.
    unsigned build;  // the row's build: the last old build that needs it
    const char *what;
    std::function<void()> check;
};

// The checks capture nothing and read the box after the whole migration, so each one sees the
// combined result of the rows, not the state just after its own. A failing ASSERT leaves only its
// own lambda; the loop goes on with the next conversion.
const std::vector<Conversion> kConversions = {
    {0, "time zone written again",
     [] {
         // The time zone files appear in neither map of changed files, so writing them again must
         // not show up as a difference.
         EXPECT_EQ(Content("/etc/localtime"), Content("/usr/share/zoneinfo/Europe/Berlin"));
         // A POSIX rule: one hour ahead of UTC, summer time from the last Sunday of March to the
         // last Sunday of October, ending at 03:00.
         EXPECT_EQ(Content("/etc/TZ"), "CET-1CEST,M3.5.0,M10.5.0/3\n");
         EXPECT_EQ(Content("/etc/sysconfig/clock"), "ZONE=Timezone/Berlin\nUTC=true\nARC=false\n");
     }},
    {3716, "old binary logs become text logs in local time",
     [] {
         // The whole list is compared, so the order of the entries and the tabs between their
         // fields count, and an extra or lost entry fails too.
         EXPECT_EQ(Lines("/var/log/vemolog/vemosys.log"),
                   (std::vector<std::string>{"info\t2013/03/02 09:00:05\tSYSTEM:\tSystem started.",
                                             "warning\t2013/03/09 22:14:40\tSYSTEM:\tVolume [/volume1] is nearly "
                                             "full ([120 MB] free).",
                                             "info\t2013/03/11 00:30:00\tadmin:\tSystem was shut down."}));
         EXPECT_EQ(Lines("/var/log/vemolog/vemoconn.log").size(), 2u);
         EXPECT_FALSE(Exists("/var/log/vemosys.log"));
     }},
    {3738, "host name in /etc/hostname", [] { EXPECT_EQ(Content("/etc/hostname"), "simbox\n"); }},
    {3736, "auto-update schedule runs the new upgrade tool",
     [] {
         std::vector<std::string> cron = Lines("/etc/crontab");
         // Whole lines are matched, so the schedule (Sundays at 03:00) has to stay exact while the
         // command is the new one.
         EXPECT_NE(std::find(cron.begin(), cron.end(), "0\t3\t*\t*\t0\troot\t/usr/vemo/sbin/vemoupgrade --fetch-all"),
                   cron.end());
         // A job that has nothing to do with updates, Saturdays at 04:45, has to come through the
         // rewriting of the crontab unchanged.
         EXPECT_NE(std::find(cron.begin(), cron.end(), "45\t4\t*\t*\t6\troot\t/bin/sh /root/weekly-cleanup.sh"),
                   cron.end());
     }},
    {3744, "DNSPod account under the provider's new name",
     [] {
         EXPECT_EQ(SectionValue("/etc/ddns.conf", "www.dnspod.test", "username"), "<none>");
         EXPECT_EQ(SectionValue("/etc/ddns.conf", "dnspod.test", "provider"), "dnspod.test");
     }},
    {3763, "SMS provider Orange gone, its settings reset",
     [] {
         const std::string sms = "/usr/vemo/etc/vemosms.conf";
         EXPECT_EQ(SectionValue(sms, "Orange", "url"), "<none>");
         EXPECT_EQ(SectionValue(sms, "vemosms", "server"), "clickatell");
         EXPECT_EQ(SectionValue(sms, "vemosms", "sms_enable"), "no");
         EXPECT_EQ(SectionValue(sms, "vemosms", "user") + SectionValue(sms, "vemosms", "passwd"), "");
     }},
    {3763, "backed-up folder marked for a metadata update",
     [] {
         struct stat st;
         // Fatal, because st is uninitialised unless stat succeeds and the mode check reads it.
         ASSERT_EQ(stat("/volume1/backup/task1/photo/2012/.MetaUpdate", &st), 0);
         // The mask drops the file type but keeps the setuid, setgid and sticky bits, so the mode
         // has to be exactly 0777, not narrowed by a umask (022 would give 0755).
         EXPECT_EQ(st.st_mode & 07777, 0777u);
         // The row of the share itself marks nothing.
         EXPECT_FALSE(Exists("/volume1/backup/task1/photo/.MetaUpdate"));
     }},
    {3767, "warning percentages rotated",
     [] {
         const std::string info = "/etc/vemoinfo.conf";
         // The three values differ, so a single comparison shows which value each key ended up
         // with; two keys swapped would fail.
         EXPECT_EQ(Value(info, "usb_disk_warning_percent") + " " + Value(info, "sdcard_warning_percent") + " " +
                       Value(info, "esata_disk_warning_percent"),
                   "0.02 0.03 0.01");
         EXPECT_EQ(Value(info, "usb_partition_warning_percent") + " " +
                       Value(info, "sdcard_partition_warning_percent") + " " +
                       Value(info, "esata_partition_warning_percent"),
                   "0.05 0.06 0.04");
     }},
    {3790, "OpenVPN client runs the down-root plug-in",
     [] {
         const std::string plugin =
             "/lib/openvpn/openvpn-down-root.so /usr/vemo/etc.defaults/vemovpnclient/scripts/ip-down";
         EXPECT_EQ(Value("/usr/vemo/etc/vemovpnclient/openvpn/ovpn_1.conf", "plugin"), plugin);
         // Here the plug-in is a directive in OpenVPN's own syntax, a word and its arguments
         // without an equals sign, and it has to be the last line of the file.
         EXPECT_EQ(Lines("/usr/vemo/etc/vemovpnclient/openvpn/client_ovpn_1").back(), "plugin " + plugin);
     }},
    {3792, "NFSv4 on", [] { EXPECT_EQ(Value("/etc/nfs/vemo_nfs_conf", "nfsv4_enable"), "yes"); }},
    {3798, "DDNS passwords scrambled",
     [] {
         EXPECT_EQ(Unscrambled(SectionValue("/etc/ddns.conf", "Vemotrix", "passwd")), "Passw0rd");
         // Looked up under the section name that the 3744 conversion gives, so this also shows
         // that the password moved along with the renamed account.
         EXPECT_EQ(Unscrambled(SectionValue("/etc/ddns.conf", "dnspod.test", "passwd")), "pod secret");
     }},
    {3202, "backup and S.M.A.R.T. schedules are scheduled tasks",
     [] {
         // A plain substring search, so "*.html" means a literal asterisk. The power-off job
         // expected further down passes because its path does not contain "/sbin/poweroff".
         for (const std::string &line : Lines("/etc/crontab"))
             for (const char *old : {"smartctl", "vemolocalbkp", "ntpdate", "vacuumdb", "*.html", "/sbin/poweroff"})
                 EXPECT_EQ(line.find(old), std::string::npos) << line;
         const std::string local = "/etc/vemolocalbkp.conf";
         EXPECT_EQ(SectionValue(local, "photo_daily", "bkp_folders"), "/photo:/backup");
         EXPECT_EQ(SectionValue(local, "photo_daily", "bkp_shares"), "<none>");
         // The network backup has no schedule, which agrees with the task set below: it holds no
         // task for photo_offsite.
         EXPECT_EQ(SectionValue("/etc/vemonetbkp.conf", "photo_offsite", "schedule_id"), "-1");
         const int id = std::atoi(SectionValue(local, "photo_daily", "schedule_id").c_str());
         ASSERT_GT(id, 0);
         std::set<std::string> tasks;
         // Two tasks are expected but three ids are tried, so a gap in the numbering does no harm
         // and a surplus task among them shows up in the set.
         for (int32_t n = 1; n <= 3; n++) {
             VEMO_SCHED_TASK *t = VEMOSchedTaskAlloc();
             if (VEMOSchedTaskLoad(n, t) == 0) {
                 char name[256] = {}, cmd[1024] = {};
                 VEMOSchedTaskGetName(name, sizeof name, t);
                 VEMOSchedTaskGetCmd(cmd, sizeof cmd, t);
                 // The prefix marks the task whose id the backup's configuration stores, so the
                 // comparison also proves that schedule_id points to the photo_daily task and not
                 // to the disk test. Being a set, it leaves open which task got which id.
                 tasks.insert(std::string(n == id ? "schedule_id " : "") + name + ": " + cmd);
             }
             VEMOSchedTaskFree(t);
         }
         EXPECT_EQ(tasks,
                   (std::set<std::string>{"Test on disk 1: /usr/vemo/bin/vemo_smart_test --type=quick --disk=sel sda",
                                          "schedule_id photo_daily: /usr/vemo/bin/vemolocalbkp -a \"photo_daily\""}));
         EXPECT_FALSE(Exists("/usr/vemo/etc/smarttasks.info"));
         const std::vector<std::string> cron = Lines("/etc/crontab");
         // One runner line for each of the two tasks above; a task without its crontab line, or a
         // line written twice, changes the count.
         EXPECT_EQ(
             std::count_if(cron.begin(), cron.end(),
                           [](const std::string &l) { return l.find(VEMO_SCHED_TASK_RUNNER " --run") != l.npos; }),
             2);
         // The power-off schedule, Fridays at 23:00, remains a direct crontab line and does not
         // become a scheduled task, which is why the set above has no entry for it.
         EXPECT_NE(
             std::find(cron.begin(), cron.end(), "0\t23\t*\t*\t5\troot\t/usr/vemo/bin/vemo_poweroff_feasible_check"),
             cron.end());
     }},
    {3199, "one preferred NTP server",
     [] {
         // The whole file is compared, so no other server line may remain beside the preferred
         // one.
         EXPECT_EQ(Content("/etc/ntp.conf"), "server time.office.test iburst prefer\n");
         EXPECT_FALSE(Exists("/etc/ntp.conf.pool"));
     }},
    {3186, "no SMB max protocol; the shares have recycle bins, as testparm reads them",
     [] {
         for (const char *conf : {"/usr/vemo/etc/smb.conf", "/usr/vemo/etc.defaults/smb.conf"})
             EXPECT_EQ(Content(conf).find("max protocol"), std::string::npos) << conf;
         EXPECT_EQ(SectionValue("/usr/vemo/etc/smb.conf", "photo", "enable recycle bin"), "yes");
         EXPECT_EQ(SectionValue("/usr/vemo/etc/smb.conf", "backup", "write list"), "nobody,admin,nobody");
         EXPECT_EQ(Value("/etc/vemoinfo.conf", "enable_homeshare_recyclebin"), "yes");
         // Starts as a failure, so the check below can pass only if the command's own status of 0
         // was stored here.
         int status = -1;
         // Samba's own parser has to accept the converted file, which the key lookups above can't
         // show. Its messages on stderr are dropped, so only the parsed configuration is searched.
         std::string parsed = vemo::test::ShellOutput("testparm -s /usr/vemo/etc/smb.conf 2>/dev/null", &status);
         EXPECT_EQ(status, 0);
         EXPECT_NE(parsed.find("[photo]"), std::string::npos) << parsed;
         EXPECT_NE(parsed.find("path = /volume1/backup"), std::string::npos) << parsed;
     }},
    {3174, "TFTP firewall service",
     [] { EXPECT_EQ(SectionValue("/usr/vemo/etc/services.d/vemo_tftpsys.sc", "TFTP", "dst.ports"), "69/udp"); }},
    {2615, "NTP client keys of the new build",
     [] {
         const std::string info = "/etc/vemoinfo.conf";
         EXPECT_EQ(Value(info, "run_ntp_client") + " " + Value(info, "run_ntp_server"), "yes no");
         // The old keys have to be gone, not merely joined by the new ones.
         EXPECT_EQ(Value(info, "run_ntpdate") + " " + Value(info, "run_ntpd"), "<none> <none>");
     }},
    {2532, "SNMP local community",
     [] {
         // Comparing the whole file shows that the old lines stay as they were and that the
         // community, limited to localhost, is added once after a blank line.
         EXPECT_EQ(Content("/usr/vemo/etc/snmpd.conf"),
                   "syslocation office\nsyscontact admin\n\nrocommunity tqrw localhost\n");
     }},
    {2205, "notification password scrambled",
     [] {
         EXPECT_EQ(Value("/etc/vemoinfo.conf", "eventpass"), "<none>");
         // The password moves to another key and is stored scrambled; the check compares the clear
         // text, so it does not depend on the scrambled form.
         EXPECT_EQ(Unscrambled(Value("/etc/vemoinfo.conf", "eventpasscrypted")), "Mail pass 1");
     }},
    {2201, "start script of an installed package removed",
     [] {
         EXPECT_FALSE(Exists("/usr/local/etc/rc.d/AudioHall.sh"));
         // Only the start script goes; the package's own entry has to stay.
         EXPECT_TRUE(Exists("/var/packages/AudioHall"));
     }},
    {2198, "system accounts out of the Samba password file",
     [] {
         std::vector<std::string> names;
         // The account name is what stands before the first colon. The names are compared as a
         // list, so the order of the remaining accounts matters as well.
         for (const std::string &l : Lines("/usr/vemo/etc/private/smbpasswd"))
             names.push_back(l.substr(0, l.find(':')));
         EXPECT_EQ(names, (std::vector<std::string>{"admin", "guest"}));
     }},
    {2177, "alternative-port site inherits the rewrite rules",
     [] {
         // The search text spans two lines, so the inherit directive has to follow directly after
         // the line that turns the rewrite engine on.
         EXPECT_NE(Content("/usr/vemo/etc/sites-available/photo.alt_port.conf")
                       .find("    RewriteEngine on\nRewriteOptions Inherit\n"),
                   std::string::npos);
     }},
};

// The parameter is the number of the old build that the simulated box starts from; each test makes
// its own box from it.
class OldBuildUpdate : public ::testing::TestWithParam<unsigned> {};

}  // namespace

// Looks at one migration from four sides: the rows named in the syslog, the files that differ on
// disk, the changes the run reported, and the content of the converted files.
TEST_P(OldBuildUpdate, EveryRowRunsAndConvertsTheOldBuildsFiles)
{
    const unsigned build = GetParam();
    BoxRun box = MakeBox({"--system-build", std::to_string(build)});
    ASSERT_EQ(box.status, 0) << box.out;

    // The runner ran every row that has a build of its own from the old
    // build up, in table order, and none failed.
    std::vector<unsigned> want;
    // The table ends at the row without a function. From build 3700 a row of 3716 is expected and
    // one of 3202 is not; from build 2000 both are.
    for (const ConfigUpdateStep *row = gConfigUpdateBuildSteps; row->fn; row++)
        if (row->build >= build) want.push_back(row->build);
    Runner runner = RunnerLines(BoxSyslog());
    EXPECT_EQ(runner.rows, want);
    EXPECT_EQ(runner.failures, std::vector<std::string>{}) << BoxSyslog();
    EXPECT_NE(box.out.find("  every row succeeded\n"), std::string::npos) << box.out;

    // The files that changed (against the box's own copy of its
    // configuration before the run), and the report's list of them.
    std::map<std::string, std::string> want_changed = kChangedFrom3700;
    if (build <= 2000) want_changed.insert(kChangedFrom2000.begin(), kChangedFrom2000.end());
    Files before = Take("/tmp/simbox/config.before"), after = Take();
    std::map<std::string, std::string> changed;
    for (const auto &[path, what] : Differences(before, after))
        if ((before.count(path) ? before[path] : after[path]).kind != 'd') changed[path] = what;
    EXPECT_EQ(changed, want_changed);
    std::map<std::string, std::string> reported;
    // For a changed file the report gives some other text than "new" or "removed"; folding it into
    // "changed" lets the same expected map serve both comparisons.
    for (auto [path, first] : ReportedChanges(box.out))
        reported[path] = first == "new" || first == "removed" ? first : "changed";
    EXPECT_EQ(reported, want_changed) << box.out;

    for (const Conversion &c : kConversions) {
        // From build 3700 the conversions of 3202 and below are skipped; from 2000 none is, as the
        // lowest numbered one is 2177. The entry with build 0 runs in both cases.
        if (c.build && c.build < build) continue;
        // The expectations sit in lambdas far from here, so the trace names the conversion that
        // failed.
        SCOPED_TRACE(c.what);
        c.check();
    }
}

TEST_P(OldBuildUpdate, ASecondMigrationChangesNoByte)
{
    BoxRun box = MakeBox({"--system-build", std::to_string(GetParam())});
    ASSERT_EQ(box.status, 0) << box.out;
    // Both later runs are compared with this one snapshot, so a change made by the first of them
    // would still show after the second.
    const Files migrated = Take();
    // The boot's migration of every event, then the whole update again.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-c", "all", "-p", "/etc.defaults/VERSION"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(args.empty() ? "plain update" : "-c all");
        // The log still holds the lines of the first migration; remembering its length lets the
        // failure check read only what this run adds.
        const size_t seen = BoxSyslog().size();
        updt_test::RunResult r = updt_test::RunUpdater(args, kUpdater);
        EXPECT_EQ(r.status, 0);
        // Only failures are checked here: rows may run again, provided they leave the files as
        // they are.
        EXPECT_EQ(RunnerLines(BoxSyslog().substr(seen)).failures, std::vector<std::string>{}) << BoxSyslog();
        EXPECT_EQ(Differences(migrated, Take()), (std::map<std::string, std::string>{}));
    }
}

// The two builds lie on either side of the 3202 group: 3700 needs only the conversions from 3716
// up, 2000 needs the whole list. The suffix is letters and digits only, as GoogleTest requires of
// test names, for example Build3700.
INSTANTIATE_TEST_SUITE_P(Builds, OldBuildUpdate, ::testing::Values(3700u, 2000u),
                         [](const auto &info) { return "Build" + std::to_string(info.param); });
