// Migration steps whose outcome lives where a before/after tree cannot show
// it: scheduled tasks (read back through the scheduler), Samba interfaces of
// a network namespace, folder-backup databases made with SQLite, old binary
// logs, the time-zone collection and results that differ between runs.
#include <sqlite3.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "../accounts/domain_fixture.h"
#include "../shares/shares_fixture.h"
#include "testkit.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_crontab.h"
#include "vemo_sched.h"
#include "vemo_win_advconf.h"
#include "vlibc_encoding.h"
#include "vlibc_file.h"

using namespace vemo::test;

namespace {

// Registered during static initialization, so the environment is in place before the first test
// starts. GoogleTest takes ownership of the pointer and deletes it; the variable exists just to
// make the call run, hence maybe_unused.
[[maybe_unused]] const auto *g_env = ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

// An absent file reads as "<missing>" and an empty one as "", so a comparison tells the two apart
// and a failure prints something readable.
std::string Content(const std::string &path) { return ReadFile(path).value_or("<missing>"); }

std::string SectionValue(const char *szFile, const char *szSection, const char *szKey)
{
    char buf[256] = {};
    if (VLIBCFileGetSectionValue(szFile, szSection, szKey, buf, sizeof buf) < 0) return "<none>";
    return buf;
}

// ---- Domain DNS ---------------------------------------------------------

TEST(DomainDNS, RejectedServerIsDroppedAndFailedWriteKeepsIt)
{
    ASSERT_TRUE(SandboxReady());
    // 999 does not fit in an address octet, so the server is refused. The run reports -1 but still
    // removes the key, which is why the second run finds nothing to do and returns 0.
    WriteFile("/etc/vemoinfo.conf", "domain_dns=\"999.1.1.1\"\nb=\"2\"\n");
    EXPECT_EQ(UpdateDomainDNS(), -1);
    EXPECT_EQ(Content("/etc/vemoinfo.conf"), "b=\"2\"\n");
    EXPECT_EQ(UpdateDomainDNS(), 0);

    // The static list cannot be written: the key stays for the next boot.
    WriteFile("/etc/vemoinfo.conf", "domain_dns=\"10.0.0.53\"\n");
    // A directory at the path makes the write fail even for root, which permission bits would not
    // do. The regular file has to go first, or the directory could not be created under that name.
    unlink("/etc/resolv.conf.static");
    MakeDirs("/etc/resolv.conf.static");
    EXPECT_EQ(UpdateDomainDNS(), -1);
    EXPECT_EQ(Content("/etc/vemoinfo.conf"), "domain_dns=\"10.0.0.53\"\n");
}

// ---- Samba "register nic" -------------------------------------------------

TEST(SmbAdvConfNic, VanishedInterfacesLeaveTheList)
{
    ASSERT_TRUE(SandboxReady());
    // The interfaces below are created in a separate network namespace, so the host's own are not
    // touched. A sysfs mount shows the network namespace it was mounted from, so the mount follows
    // the switch.
    EnterLoopbackNetns();
    MountRealSysfs();
    // One veth pair supplies both existing names, eth0 and eth1. The eth7 and eth9 used in the
    // cases are never created and stand for interfaces that have vanished.
    ASSERT_EQ(system("ip link add eth0 type veth peer name eth1 >/dev/null 2>&1"), 0);
    ASSERT_EQ(system("ip link set eth0 up && ip link set eth1 up"), 0);
    const char kConf[] = "/usr/vemo/etc/smbinfo.conf";
    // An empty entry counts as something to drop: "eth0,,eth1" is rewritten although both
    // interfaces exist. "eth1,eth0" names two existing interfaces and must stay in that order, so
    // the step may not sort the list.
    const struct {
        const char *nic;
        const char *want;  // NULL: the file stays byte for byte
    } cases[] = {
        {"eth0,eth9,eth1", "eth0,eth1"}, {"eth7,eth9", ""}, {"eth0,,eth1", "eth0,eth1"},
        {"eth1,eth0", nullptr},          {"", nullptr},
    };
    for (const auto &c : cases) {
        const std::string before =
            std::string("[global]\n\tserver signing=no\n\tregister nic=") + c.nic + "\n\tother=kept\n";
        WriteFile(kConf, before);
        EXPECT_EQ(MigrateCheckSmbAdvConfNic(), 0) << c.nic;
        if (!c.want) {
            // The whole text is compared, so even a rewrite that changed nothing but the spacing
            // would fail here.
            EXPECT_EQ(Content(kConf), before) << c.nic;
            continue;
        }
        // Read back through the configuration reader, so the check covers the value as a consumer
        // sees it, including the empty list left by "eth7,eth9".
        VEMO_WIN_ADVCONF conf;
        ASSERT_EQ(wins_get_advconf(&conf), 0);
        EXPECT_STREQ(conf.szRegisterNic, c.want) << c.nic;
        EXPECT_EQ(SectionValue(kConf, "global", "other"), "kept");
        // The cleaned list must be a fixed point: a second run over it may not alter the file
        // again.
        const std::string once = Content(kConf);
        EXPECT_EQ(MigrateCheckSmbAdvConfNic(), 0);
        EXPECT_EQ(Content(kConf), once) << c.nic << ": second run";
    }
}

// ---- Domain ------------------------------------------------------------------

TEST(DomainConf, ModelWithoutDomainSupportLeavesTheDomain)
{
    ASSERT_TRUE(SandboxReady());
    EnterLoopbackNetns();
    domain_test::BoxSettings(domain_test::kAdsGlobal);
    WriteFile("/etc/vemoinfo.conf", "runsamba=\"yes\"\ndomainjoined=\"yes\"\nenableduserhome=\"yes\"\n");
    // The box counts as joined in its own settings while the defaults deny domain support. This
    // combination makes the step take the box out of the domain.
    WriteFile("/etc.defaults/vemoinfo.conf", "supportdomain=\"no\"\n");
    domain_test::Tools t = domain_test::InstallTools();
    SyslogCapture log;
    ASSERT_EQ(MigrateCheckDomainConf(), 0);
    EXPECT_TRUE(log.Contains("[MigrateCheckDomainConf] Success to removing config of domain"));
    // These are the values of a box outside a domain: users are checked locally and the workgroup
    // name is back to its default.
    EXPECT_EQ(domain_test::GlobalValue("security"), "user");
    EXPECT_EQ(domain_test::GlobalValue("workgroup"), "WORKGROUP");
    const std::string info = Content("/etc/vemoinfo.conf");
    EXPECT_NE(info.find("domainjoined=\"no\""), std::string::npos) << info;
    EXPECT_NE(info.find("enableduserhome=\"no\""), std::string::npos) << info;

    // Out of the domain now: the second run only logs the skip.
    const std::string smb = Content(domain_test::kSmbConf);
    // Cleared so that what is found next comes from the second run. With domainjoined now "no",
    // both flags in the skip message are 0.
    log.Clear();
    ASSERT_EQ(MigrateCheckDomainConf(), 0);
    EXPECT_TRUE(log.Contains("Skip removing domain config (is_support: 0, is_enabled: 0)"));
    EXPECT_EQ(Content(domain_test::kSmbConf), smb);
    EXPECT_EQ(Content("/etc/vemoinfo.conf"), info);
}

// ---- Time zone --------------------------------------------------------------

TEST(TimeZone, StoredZoneIsWrittenAgain)
{
    ASSERT_TRUE(SandboxReady());
    // Uses the real zone file of the system; value() throws and fails the test if it is not
    // installed.
    const std::string zone = ReadFile("/usr/share/zoneinfo/Europe/Berlin").value();
    WriteFile("/usr/share/zoneinfo/Timezone/Berlin", zone);
    // A zone file of version 2 or later ends with a newline, the POSIX TZ text and another
    // newline. Cutting the last newline and taking what follows the one before it gives that text,
    // such as CET-1CEST,M3.5.0,M10.5.0/3.
    std::string shortZone = zone.substr(0, zone.size() - 1);
    shortZone = shortZone.substr(shortZone.rfind('\n') + 1);
    // The list maps the zone name to its TZ text. The same text is expected in /etc/TZ below, so
    // the test follows the installed zone data instead of a fixed string.
    WriteFile("/usr/share/zoneinfo/Timezone/tzlist", "Berlin=" + shortZone + "\n");
    MakeDirs("/etc/sysconfig");
    WriteFile("/etc/vemoinfo.conf", "timezone=\"Berlin\"\n");
    // Both results are removed first, so the checks below cannot pass on leftovers. The TZ
    // variable goes too, so a value inherited from the environment plays no part.
    unlink("/etc/TZ");
    unlink("/etc/localtime");
    unsetenv("TZ");
    SyslogCapture log;
    EXPECT_EQ(UpdateTimeZone(), 0);
    EXPECT_TRUE(log.Contains("update zoneinfo: Berlin"));
    EXPECT_EQ(Content("/etc/localtime"), zone);
    EXPECT_EQ(Content("/etc/TZ"), shortZone + "\n");
    EXPECT_NE(Content("/etc/sysconfig/clock").find("ZONE=Timezone/Berlin\n"), std::string::npos);
    EXPECT_EQ(UpdateTimeZone(), 0);
    EXPECT_EQ(Content("/etc/localtime"), zone);
}

// ---- Backup schedules -------------------------------------------------------

struct Task {
    // Owned by this object and freed when it goes out of scope, also when an ASSERT leaves the
    // test early. Do not copy a Task: both copies would free the same pointer.
    VEMO_SCHED_TASK *t = VEMOSchedTaskAlloc();
    ~Task() { VEMOSchedTaskFree(t); }
};

// Removes both task stores and starts a fresh crontab with one SHELL line ahead of the given
// lines. With no stored tasks, ids start at 1, which the S.M.A.R.T. test relies on.
void EmptyScheduler(const std::string &crontab)
{
    MakeDirs("/usr/vemo/etc/lunbkp");
    unlink("/tmp/scheduled_tasks");
    unlink("/usr/vemo/etc/scheduled_tasks");
    WriteFile("/etc/crontab", "SHELL=/bin/sh\n" + crontab);
}

// Loads the task from the store on each call, so the text is what was saved and not what some
// object in the test still holds. A missing task gives "<no task>".
std::string TaskText(int32_t id, int (*get)(char *, size_t, const VEMO_SCHED_TASK *))
{
    Task task;
    if (VEMOSchedTaskLoad(id, task.t) != 0) return "<no task>";
    // Zeroed because the getter's result is ignored: a getter that writes nothing then yields "".
    char buf[1024] = {};
    get(buf, sizeof buf, task.t);
    return buf;
}

uint32_t TaskNumber(int32_t id, int (*get)(uint32_t *, const VEMO_SCHED_TASK *))
{
    Task task;
    // 9999 is no possible hour or minute, so a missing task, or a getter that leaves the value
    // alone, cannot match an expected number. Zero would not do, since 0 is a valid answer for the
    // repeat hour.
    uint32_t v = 9999;
    if (VEMOSchedTaskLoad(id, task.t) == 0) get(&v, task.t);
    return v;
}

TEST(BackupSchedules, CrontabLinesBecomeTasksNamedInTheirSections)
{
    ASSERT_TRUE(SandboxReady());
    // Fields are minute, hour, day, month, weekday, user and command. The lun2 line stands before
    // the lun1 line, the reverse of the section order in the LUN file, so lines must be matched to
    // sections by name.
    EmptyScheduler(
        "30\t3\t*\t*\t0,6\troot\t/usr/vemo/bin/vemolocalbkp -a \"daily copy\"\n"
        "0\t1-22/3\t*\t*\t*\troot\t/usr/vemo/bin/vemolunbkp --eq \"lun2\"\n"
        "0\t4\t*\t*\t*\troot\t/usr/vemo/bin/vemolunbkp --eq \"lun1\"\n");
    // The quote in bad"name would end the quoted name inside a command early, which is why that
    // section gets no task.
    WriteFile("/etc/vemolocalbkp.conf", "[daily copy]\n\tdest=\"usb1\"\n[bad\"name]\n\tdest=\"usb2\"\n");
    WriteFile("/etc/vemonetbkp.conf", "[net1]\n\tdest=\"server\"\n");
    unlink("/etc/vemonetbkps3.conf");
    const char kLun[] = "/usr/vemo/etc/lunbkp/lunbkptask.conf";
    // lun1 has a server set, while lun2 has an address key with an empty value. An empty value
    // must count as no server, so the two end up with dest_type 1 and 0.
    WriteFile(kLun,
              "[lun1]\n\tlunname=\"a\"\n\tbkp_server=\"backup.example.net\"\n"
              "[lun2]\n\tlunname=\"b\"\n\tbkp_ip=\"\"\n");

    ASSERT_EQ(UpdateBackupCrontabToSched(), 0);

    // Sunday and Saturday at 3:30, once a day.
    const std::string local = SectionValue("/etc/vemolocalbkp.conf", "daily copy", "schedule_id");
    const int32_t localId = std::stoi(local);
    ASSERT_GT(localId, 0);
    Task task;
    ASSERT_EQ(VEMOSchedTaskLoad(localId, task.t), 0);
    int weekly = 0;
    VEMOSchedTaskIsWeekly(&weekly, task.t);
    EXPECT_EQ(weekly, 1);
    // One digit per weekday with Sunday first, so the crontab days 0,6 set the first and the last
    // digit.
    EXPECT_EQ(TaskText(localId, VEMOSchedTaskGetWeek), "1000001");
    EXPECT_EQ(TaskText(localId, VEMOSchedTaskGetName), "daily copy");
    EXPECT_EQ(TaskText(localId, VEMOSchedTaskGetCmd), "/usr/vemo/bin/vemolocalbkp -a \"daily copy\"");
    EXPECT_EQ(TaskText(localId, VEMOSchedTaskGetApp), "VEMO.VUI.BackupApp.LocalBackup");
    EXPECT_EQ(TaskText(localId, VEMOSchedTaskGetAction), "#tree:leaf_usbbkp#");
    EXPECT_EQ(TaskText(localId, VEMOSchedTaskGetAppName), "#backup:app_name#");
    EXPECT_EQ(TaskNumber(localId, VEMOSchedTaskGetRunHour), 3u);
    EXPECT_EQ(TaskNumber(localId, VEMOSchedTaskGetRunMin), 30u);
    EXPECT_EQ(TaskNumber(localId, VEMOSchedTaskGetRepeatHour), 0u);

    // A section that a command cannot carry is left as it was; one without
    // a crontab line gets -1.
    EXPECT_EQ(SectionValue("/etc/vemolocalbkp.conf", "bad\"name", "schedule_id"), "<none>");
    EXPECT_EQ(SectionValue("/etc/vemonetbkp.conf", "net1", "schedule_id"), "-1");

    // LUN tasks: with a server the network kind, else the local one.
    const int32_t lun1 = std::stoi(SectionValue(kLun, "lun1", "schedule_id"));
    const int32_t lun2 = std::stoi(SectionValue(kLun, "lun2", "schedule_id"));
    EXPECT_EQ(SectionValue(kLun, "lun1", "dest_type"), "1");
    EXPECT_EQ(TaskText(lun1, VEMOSchedTaskGetAction), "#lunbkp:net_lunbkp#");
    EXPECT_EQ(SectionValue(kLun, "lun2", "dest_type"), "0");
    EXPECT_EQ(TaskText(lun2, VEMOSchedTaskGetAction), "#lunbkp:local_lunbkp#");
    // The hour field 1-22/3 is split into its first hour 1, step 3 and last hour 22, meaning runs
    // at 1, 4, 7 and so on up to 22.
    EXPECT_EQ(TaskNumber(lun2, VEMOSchedTaskGetRunHour), 1u);
    EXPECT_EQ(TaskNumber(lun2, VEMOSchedTaskGetRepeatHour), 3u);
    EXPECT_EQ(TaskNumber(lun2, VEMOSchedTaskGetLastWorkHour), 22u);

    const std::string crontab = Content("/etc/crontab");
    // The backup commands must be gone as crontab lines of their own, or each backup would run
    // twice: once from the old line and once as a task.
    EXPECT_EQ(crontab.find("vemolocalbkp -a"), std::string::npos) << crontab;
    EXPECT_EQ(crontab.find("vemolunbkp --eq \"lun"), std::string::npos) << crontab;

    // Again: no crontab line is found, and the stored ids stay.
    const std::string localConf = Content("/etc/vemolocalbkp.conf"), lunConf = Content(kLun);
    ASSERT_EQ(UpdateBackupCrontabToSched(), 0);
    EXPECT_EQ(Content("/etc/vemolocalbkp.conf"), localConf);
    EXPECT_EQ(Content(kLun), lunConf);
}

TEST(BackupSchedules, TaskCommandsAreRewrittenForStoredIdsOnly)
{
    ASSERT_TRUE(SandboxReady());
    EmptyScheduler("");
    int32_t id = 0;
    {
        // The inner scope frees this object before the migration runs; later checks load the task
        // again by its id.
        Task task;
        // The command with -old and the flag 0 both differ from what the step should store, so
        // each later check proves a change and not a value that was there already.
        VEMOSchedTaskSetCmd(task.t, "/usr/vemo/bin/vemonetbkp -old \"net1\"");
        VEMOSchedTaskSetCanRunAppSameTime(task.t, 0);
        ASSERT_EQ(VEMOSchedTaskSave(task.t), 0);
        VEMOSchedTaskGetID(&id, task.t);
    }
    // net1 carries the real id. The values -1, 0 and abc are no ids and are passed over, while 77
    // is a valid number without a task. It stands last, so net1 is converted before the missing
    // task stops this kind of backup.
    WriteFile("/etc/vemonetbkp.conf", "[net1]\n\tschedule_id=\"" + std::to_string(id) +
                                          "\"\n[none]\n\tschedule_id=\"-1\"\n[zero]\n\tschedule_id=\"0\"\n"
                                          "[word]\n\tschedule_id=\"abc\"\n[gone]\n\tschedule_id=\"77\"\n");
    unlink("/etc/vemolocalbkp.conf");
    WriteFile("/etc/vemonetbkps3.conf", "");
    const std::string store = Content("/usr/vemo/etc/scheduled_tasks");

    SyslogCapture log;
    // The result is 0 although the network backups stopped at the section "gone"; that failure
    // shows up in the log alone.
    EXPECT_EQ(UpdateAllBackupSchedSetting(), 0);
    EXPECT_EQ(TaskText(id, VEMOSchedTaskGetCmd), "/usr/vemo/bin/vemonetbkp -a \"net1\"");
    Task task;
    ASSERT_EQ(VEMOSchedTaskLoad(id, task.t), 0);
    // Starts at 0, the value saved before the run, so a getter that fails to write cannot pass the
    // check for 1.
    int v = 0;
    VEMOSchedTaskGetCanRunAppSameTime(&v, task.t);
    EXPECT_EQ(v, 1);
    // A stored id whose task is gone stops that kind, logged.
    EXPECT_TRUE(log.Contains("Failed to load schedule."));
    EXPECT_TRUE(log.Contains("UpdateBackupSchedSetting() failed, network backup."));
    EXPECT_NE(Content("/usr/vemo/etc/scheduled_tasks"), store);

    // Done once: a second run saves nothing, so the task line keeps its
    // place before a line added after it.
    WriteFile("/etc/crontab",
              Content("/etc/crontab") + "0\t3\t*\t*\t0\troot\t/usr/vemo/sbin/vemoupgrade --fetch-all\n");
    // Taken after the extra line was added. The whole crontab is compared, so moving the task line
    // behind that line would show as a difference.
    const std::string crontab = Content("/etc/crontab"), converted = Content("/usr/vemo/etc/scheduled_tasks");
    EXPECT_EQ(UpdateAllBackupSchedSetting(), 0);
    EXPECT_EQ(Content("/etc/crontab"), crontab);
    EXPECT_EQ(Content("/usr/vemo/etc/scheduled_tasks"), converted);
}

// ---- DDNS passwords ----------------------------------------------------------

// A DDNS file of four-digit PINs, every twentieth of 0000 to 9999. Many of
// them read as scrambled texts, yet all are in the clear.
std::vector<std::string> Pins()
{
    std::vector<std::string> pins;
    // Gives 500 passwords. The format keeps leading zeros, so 20 becomes "0020", the section
    // checked by name further down.
    for (int i = 0; i < 10000; i += 20) {
        char pin[8];
        snprintf(pin, sizeof pin, "%04d", i);
        pins.push_back(pin);
    }
    return pins;
}

// Whether a password is already scrambled cannot be told from its text, so the step has to go by
// the done record. The cases vary that record over the same file.
TEST(DDNSPasswdCrypt, EveryPasswordOfAFileNotYetRecordedIsScrambledOnce)
{
    ASSERT_TRUE(SandboxReady());
    const std::vector<std::string> pins = Pins();
    std::string conf;
    for (const auto &p : pins) conf += "[pin" + p + "]\n\tusername=me\n\tpasswd=" + p + "\n";
    // A recorded failure is reported again as -1 without a new attempt. A record that names just
    // another step counts as not done, so the passwords are scrambled.
    struct Case {
        const char *what;
        const char *record;  // the done record before the run; NULL: none
        int result;
        bool scrambled;
    } cases[] = {
        {"not yet recorded", nullptr, 0, true},
        {"recorded", "ddns_passwd_crypt=yes\n", 0, false},
        {"recorded with a failure", "ddns_passwd_crypt=failed\n", -1, false},
        {"another step recorded", "disk_warning_percent_disk=yes\n", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, because a scrambling run changes it. The mode 0600 is set
        // here so that the check below can show the rewrite keeps the file private.
        WriteFile("/etc/ddns.conf", conf, 0600);
        // Removes the record left from the case before, which would otherwise decide this one.
        unlink("/etc/config_update.done");
        if (c.record) WriteFile("/etc/config_update.done", c.record);
        EXPECT_EQ(UpdateDDNSPasswdCrypt(), c.result);
        if (!c.scrambled) {
            EXPECT_EQ(Content("/etc/ddns.conf"), conf);
            continue;
        }
        for (const auto &p : pins) {
            const std::string stored = SectionValue("/etc/ddns.conf", ("pin" + p).c_str(), "passwd");
            char plain[64] = {};
            // One decryption must give back the plain PIN. A password scrambled twice would give
            // the inner scrambled text instead, and one left in the clear is caught by the last
            // check of the loop.
            ASSERT_NE(VLIBCryptSzDecrypt(stored.c_str(), plain, sizeof plain), nullptr) << p << " " << stored;
            EXPECT_EQ(std::string(plain), p) << stored;
            EXPECT_NE(stored, p);
        }
        EXPECT_EQ(SectionValue("/etc/ddns.conf", "pin0020", "username"), "me");
        struct stat st;
        ASSERT_EQ(stat("/etc/ddns.conf", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // No copy is left behind, and a second run changes nothing.
        for (const auto &n : ListDir("/etc")) EXPECT_FALSE(n.starts_with("ddns.conf.")) << n;
        const std::string once = Content("/etc/ddns.conf");
        EXPECT_EQ(UpdateDDNSPasswdCrypt(), 0);
        EXPECT_EQ(Content("/etc/ddns.conf"), once);
    }

    // A record that is there but cannot be read: what is done is not known,
    // so nothing is touched.
    WriteFile("/etc/ddns.conf", conf, 0600);
    unlink("/etc/config_update.done");
    // A directory under the record's name exists but cannot be read as a file, which separates
    // "unreadable" from "absent". An absent record would let the scrambling go ahead.
    MakeDirs("/etc/config_update.done");
    EXPECT_EQ(UpdateDDNSPasswdCrypt(), -1);
    EXPECT_EQ(Content("/etc/ddns.conf"), conf);
    // unlink cannot remove a directory, so the tree call is needed to clear the path again.
    RemoveTree("/etc/config_update.done");
}

// ---- Mail server backup -----------------------------------------------------

TEST(MailServerBackup, TheFirstCopyIsKeptAndAPartialOneReplaced)
{
    ASSERT_TRUE(SandboxReady());
    // The trailing slash lets file names be appended directly.
    const std::string old = "/usr/vemo/etc/packages/MailServer/OldConf/";
    RemoveTree(old);
    WriteFile("/usr/vemo/mailhall/etc/main.cf", "myhostname = box\n");
    WriteFile("/usr/vemo/mailhall/etc/aliases", "root: admin\n");
    // Two of the source files are missing in the first run. That is no failure: the step returns 0
    // and copies the ones it finds.
    unlink("/usr/vemo/mailhall/etc/master.cf");
    unlink("/usr/vemo/mailhall/etc/dovecot.conf");
    EXPECT_EQ(UpdateBackupMailServerConf(), 0);
    EXPECT_EQ(Content(old + "main.cf"), "myhostname = box\n");

    // The mail package has converted the files since; a second run of the
    // same upgrade keeps the old build's copies. A copy a power cut left
    // half-made under its temporary name is made again.
    WriteFile("/usr/vemo/mailhall/etc/main.cf", "converted\n");
    WriteFile("/usr/vemo/mailhall/etc/aliases", "converted\n");
    // This file is new since the first run and has no finished copy, so it is still copied while
    // main.cf and aliases keep their first copies.
    WriteFile("/usr/vemo/mailhall/etc/dovecot.conf", "protocols = imap\n");
    WriteFile(old + "dovecot.conf.part", "proto");
    SyslogCapture log;
    EXPECT_EQ(UpdateBackupMailServerConf(), 0);
    EXPECT_EQ(Content(old + "main.cf"), "myhostname = box\n");
    EXPECT_EQ(Content(old + "aliases"), "root: admin\n");
    EXPECT_EQ(Content(old + "dovecot.conf"), "protocols = imap\n");
    // The exact listing also shows that the .part file is gone and that master.cf, which has no
    // source, got no entry.
    EXPECT_EQ(ListDir(old), (std::vector<std::string>{"aliases", "dovecot.conf", "main.cf"}));
    EXPECT_FALSE(log.Contains("backup")) << log.Joined();
}

// ---- S.M.A.R.T. tasks -----------------------------------------------------

// The lines of /etc/crontab but those of scheduled tasks.
std::string OldScheduleLines()
{
    // Lines of scheduled tasks contain the runner's name and are left out, so the rest can be
    // compared as exact text whatever the new task lines look like.
    std::istringstream in(Content("/etc/crontab"));
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.find(VEMO_SCHED_TASK_RUNNER) == std::string::npos) out += line + "\n";
    return out;
}

TEST(SmartTasks, OldScheduleFileBecomesTasksAndSkippedLinesKeepTheirSchedules)
{
    ASSERT_TRUE(SandboxReady());
    EmptyScheduler(
        "0\t2\t*\t*\t*\troot\t/usr/vemo/bin/smartctl -t short /dev/sda\n"
        "0\t3\t*\t*\t1\troot\t/usr/vemo/bin/smartctl -t long /dev/sdb\n"
        "5\t1\t*\t*\t*\troot\t/bin/true\n"
        "0\t1\t*\t*\t*\troot\t/usr/vemo/bin/smartctl -t short /dev/sdd\n"
        "0\t4\t*\t*\t*\troot\t/usr/vemo/bin/smartctl -t long /dev/sdc\n");
    WriteFile("/usr/vemo/etc/smarttasks.info",
              "sda\tquick\t7f\t2:15\n"
              "sdb;reboot\tquick\t7f\t2:15\n"
              "sdb\textend\t2\t23:05\n"
              "sdd\tquick\tzz\t1:00\n"
              "sdg\tquick\t41\t0:00\n");
    // sda-sdd internal, sdg eSATA.
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xf\"\nesataportcfg=\"0x40\"\nusbportcfg=\"0x30000\"\n");
    SyslogCapture log;
    ASSERT_EQ(UpdateSmartTasks(), 0);
    // The skipped lines stay in the old file, and their disks keep their
    // crontab lines (sdd's; sdc's, which no converted line is for, too);
    // the lines of disks whose tests became tasks go.
    EXPECT_EQ(Content("/usr/vemo/etc/smarttasks.info"), "sdb;reboot\tquick\t7f\t2:15\nsdd\tquick\tzz\t1:00\n");
    EXPECT_EQ(OldScheduleLines(),
              "SHELL=/bin/sh\n"
              "5\t1\t*\t*\t*\troot\t/bin/true\n"
              "0\t1\t*\t*\t*\troot\t/usr/vemo/bin/smartctl -t short /dev/sdd\n"
              "0\t4\t*\t*\t*\troot\t/usr/vemo/bin/smartctl -t long /dev/sdc\n");

    // Three tasks, in file order; the refused and the unreadable line are
    // skipped.
    Task first, second, third, none;
    // The stores were emptied, so the ids count up from 1. That id 4 cannot be loaded shows the
    // skipped lines made no task.
    ASSERT_EQ(VEMOSchedTaskLoad(1, first.t), 0);
    ASSERT_EQ(VEMOSchedTaskLoad(2, second.t), 0);
    ASSERT_EQ(VEMOSchedTaskLoad(3, third.t), 0);
    EXPECT_NE(VEMOSchedTaskLoad(4, none.t), 0);
    // The disk letter is the port number counted from 0: g is 6, and bit 6 is the one set in
    // esataportcfg, 0x40. By the same count sda is port 0 of the internal disks, named disk 1
    // below.
    EXPECT_STREQ(third.t->szName, "Test on eSata");
    EXPECT_STREQ(third.t->szWeek, "1000001");
    EXPECT_TRUE(log.Contains("line 2 is no test schedule, skipped"));
    EXPECT_TRUE(log.Contains("line 4 is no test schedule, skipped"));

    int daily = 0;
    VEMOSchedTaskIsDaily(&daily, first.t);
    EXPECT_EQ(daily, 1);
    EXPECT_STREQ(first.t->szName, "Test on disk 1");
    EXPECT_STREQ(first.t->szCmd, "/usr/vemo/bin/vemo_smart_test --type=quick --disk=sel sda");
    // The action text keeps its quotes through the store.
    EXPECT_STREQ(first.t->szAction, "\"#smart:smart_desc_quick_sel#\"");
    EXPECT_STREQ(first.t->szAppArgs, "{\"selected_disks\":\"sda\",\"test_range\":\"sel\",\"test_style\":\"quick\"}");
    // The time is 2:15 from the old schedule file, not the 2:00 of the crontab line for sda. The
    // last work hour equals the run hour, as the test runs once a day.
    EXPECT_EQ(first.t->runHour, 2u);
    EXPECT_EQ(first.t->runMin, 15u);
    EXPECT_EQ(first.t->lastWorkHour, 2u);

    int weekly = 0;
    VEMOSchedTaskIsWeekly(&weekly, second.t);
    EXPECT_EQ(weekly, 1);
    // Mask 2 has just bit 1 set, which is the second digit, Monday.
    EXPECT_STREQ(second.t->szWeek, "0100000");
    EXPECT_STREQ(second.t->szAction, "\"#smart:smart_desc_extend_sel#\"");
    EXPECT_EQ(second.t->runHour, 23u);
    EXPECT_EQ(second.t->runMin, 5u);

    // Again: the skipped lines are skipped again, nothing else changes.
    const std::string store = Content("/usr/vemo/etc/scheduled_tasks"), crontab = Content("/etc/crontab"),
                      info = Content("/usr/vemo/etc/smarttasks.info");
    EXPECT_EQ(UpdateSmartTasks(), 0);
    EXPECT_EQ(Content("/usr/vemo/etc/scheduled_tasks"), store);
    EXPECT_EQ(Content("/etc/crontab"), crontab);
    EXPECT_EQ(Content("/usr/vemo/etc/smarttasks.info"), info);

    // Without a skipped line every old schedule goes, and the old file too.
    WriteFile("/usr/vemo/etc/smarttasks.info", "sdb\tquick\t7f\t1:00\n");
    // Now the lines of sdc and sdd go as well, though no task was made for them, because no
    // skipped line is left that needs its old schedule. Lines that start no disk test, such as
    // /bin/true, stay.
    EXPECT_EQ(UpdateSmartTasks(), 0);
    EXPECT_FALSE(Exists("/usr/vemo/etc/smarttasks.info"));
    EXPECT_EQ(Content("/etc/crontab").find("smartctl"), std::string::npos) << Content("/etc/crontab");
    EXPECT_NE(Content("/etc/crontab").find("/bin/true"), std::string::npos);
}

// ---- Folder-based backups ---------------------------------------------------

void ArchiveDb(const std::string &path, const std::vector<std::string> &rows)
{
    sqlite3 *db = nullptr;
    // An ASSERT here leaves just this helper, not the test that called it; the test is marked
    // failed but goes on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "create table share_archive_tb (path text, size integer);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const auto &r : rows) {
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "insert into share_archive_tb values (?, 1);", -1, &st, nullptr), SQLITE_OK);
        // SQLite numbers parameters from 1, and SQLITE_TRANSIENT makes it take its own copy of the
        // text. Binding also lets a path contain quotes.
        sqlite3_bind_text(st, 1, r.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        // Each statement must be finalized, or sqlite3_close would refuse with SQLITE_BUSY and
        // leave the database open.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

TEST(FolderBaseMetadata, ListedFolderCopiesGetTheMarker)
{
    ASSERT_TRUE(SandboxReady());
    shares_test::WriteAccounts();
    shares_test::WriteSmbConf(shares_test::Section("backup", "/volume1/backup") +
                              shares_test::Section("photo", "/volume1/photo"));
    const std::string task = "/volume1/backup/task1";
    // The task folder is recognized by its two databases, one directly inside and one below @app.
    // The empty file is enough for the first.
    MakeDirs(task + "/@app");
    WriteFile(task + "/vemobkpinfo.db", "");
    MakeDirs(task + "/photo/2012");
    MakeDirs(task + "/photo/deep/er");
    MakeDirs("/volume1/outside");
    // Following this link would put a marker into a folder outside the backup.
    ASSERT_EQ(symlink("/volume1/outside", (task + "/photo/link").c_str()), 0);
    MakeDirs(task + "/photo/trap");
    // Here the folder is real but the marker's own name is a dangling link. Creating the marker
    // through it would make the file x outside the backup.
    ASSERT_EQ(symlink("/volume1/outside/x", (task + "/photo/trap/.MetaUpdate").c_str()), 0);
    // Rows hold source paths, and the copy of /volume1/photo/2012 is the folder photo/2012 inside
    // the task. The row with the dots resolves to /etc and must be refused; the last row has no
    // copy at all.
    ArchiveDb(task + "/@app/_Vemo_NetShareArchive.db",
              {"/volume1/photo/2012", "/volume1/photo", "/volume1/photo/deep/er", "/volume1/photo/../../../etc",
               "/volume1/photo/link", "/volume1/photo/trap", "/volume1/photo/missing"});
    // A share folder without the databases is left alone.
    MakeDirs("/volume1/photo/plain/photo/2012");
    chmod((task + "/photo/2012").c_str(), 0755);

    SyslogCapture log;
    // Rows that cannot be marked are logged, yet the step still returns 0 and the good rows get
    // their markers.
    ASSERT_EQ(UpdateFolderBaseMetadata(), 0);
    struct stat st;
    // lstat looks at the marker itself and would not follow a link. The full 0777 shows that the
    // process umask took no bits away.
    ASSERT_EQ(lstat((task + "/photo/2012/.MetaUpdate").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_TRUE(Exists(task + "/photo/deep/er/.MetaUpdate"));
    // The share's own folder is listed in the database too, but gets no marker; the folders below
    // it do.
    EXPECT_FALSE(Exists(task + "/photo/.MetaUpdate"));
    EXPECT_FALSE(Exists("/volume1/outside/.MetaUpdate"));
    EXPECT_FALSE(Exists("/volume1/outside/x"));
    EXPECT_FALSE(Exists("/etc/.MetaUpdate"));
    EXPECT_FALSE(Exists("/volume1/photo/plain/photo/2012/.MetaUpdate"));
    EXPECT_TRUE(log.Contains("Fail to mark folder base backup"));

    // Again: the markers stay as they are.
    EXPECT_EQ(UpdateFolderBaseMetadata(), 0);
    ASSERT_EQ(lstat((task + "/photo/2012/.MetaUpdate").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_EQ(st.st_size, 0);
}

// ---- Old binary logs ----------------------------------------------------------

void Put16(std::string &s, uint16_t v)
{
    // Low byte first, written with arithmetic so that the result does not depend on the host's
    // byte order: 300 becomes the bytes 44 and 1.
    s += static_cast<char>(v & 255);
    s += static_cast<char>(v >> 8);
}
void Put32(std::string &s, uint32_t v)
{
    // Same order as Put16, lowest byte first, over four bytes.
    for (int i = 0; i < 4; i++) s += static_cast<char>((v >> (8 * i)) & 255);
}

// One record: level, time, event id and texts 1 to 6.
std::string Record(uint16_t level, uint32_t t, uint32_t event, const std::vector<std::string> &texts)
{
    // The fixed part takes 22 bytes, then the texts follow without separators. Their lengths are
    // split: the first two stand before the event id and the other four after it. The caller must
    // pass six texts, empty ones included.
    std::string body;
    Put16(body, level);
    Put32(body, t);
    Put16(body, static_cast<uint16_t>(texts[0].size()));
    Put16(body, static_cast<uint16_t>(texts[1].size()));
    Put32(body, event);
    for (int i = 2; i < 6; i++) Put16(body, static_cast<uint16_t>(texts[i].size()));
    for (const auto &t : texts) body += t;
    std::string rec;
    // The leading size counts its own two bytes. For kAdmin the texts take 8 bytes, the body 30
    // and the size says 32.
    Put16(rec, static_cast<uint16_t>(body.size() + 2));
    return rec + body;
}

// The file: header, begin, end and the record area (records placed at
// their offsets by the caller).
std::string OldLog(int32_t begin, int32_t end, const std::string &area)
{
    // Eight filler bytes and two 4-byte offsets make a 16-byte header. Begin and end are offsets
    // from the start of the file, so the first record sits at 16 and equal values mean an empty
    // log.
    std::string s(8, 'H');
    Put32(s, static_cast<uint32_t>(begin));
    Put32(s, static_cast<uint32_t>(end));
    return s + area;
}

void EventTexts()
{
    // The second text of a record becomes the user column, and @1 and @2 are filled from the third
    // and fourth. So admin with x gives "admin:" and "Test x".
    WriteFile("/usr/vemo/vemosdk/texts/enu/events", "[11100000]\n11100001=\"Test @1\"\n11100002=\"Other @1 @2\"\n");
    // Set in the file and in the process environment alike, so time 0 prints as 1970/01/01
    // 00:00:00 on a machine in any zone.
    WriteFile("/etc/TZ", "UTC0\n");
    setenv("TZ", "UTC0", 1);
}

// The first text, t1, does not appear in the converted line; the expected lines below show this.
const std::vector<std::string> kAdmin = {"t1", "admin", "x", "", "", ""};

TEST(LogConvert, RecordsBecomeLinesInTimeOrder)
{
    ASSERT_TRUE(SandboxReady());
    EventTexts();
    RemoveTree("/var/log/vemolog");
    const std::string a = Record(3, 0, 0x11100001, kAdmin);
    const std::string b = Record(2, 60, 0x11100002, {"", "bob", "p", "q", "", ""});
    const std::string c = Record(1, 3600, 0x11100001, {"", "carol", "z", "", "", ""});
    // Event 11100099 has no text in the events file, so this record yields no line.
    const std::string unknown = Record(1, 7200, 0x11100099, kAdmin);
    // Damaged: the text lengths add up to more than the body.
    std::string damaged = Record(3, 9, 0x11100001, kAdmin);
    // Byte 10 is the low byte of the second text's length, after the size, level, time and first
    // length. It goes from 5 to 200, while the size field stays right, so the reader can still
    // step over this record to the next.
    damaged[10] = static_cast<char>(200);

    // vemosys: plain, with a record that gives no line and a damaged one.
    const std::string plain = a + unknown + damaged + b;
    WriteFile("/var/log/vemosys.log", OldLog(16, 16 + static_cast<int32_t>(plain.size()), plain));
    // vemoconn: wrapped; c and then a are the newest, at the start.
    const std::string head = c + a, gap(4, '\0'), tail = b;
    // The head is 30 + 32 = 62 bytes, so end is 78 and begin is 82, past the 4-byte gap. Begin
    // above end marks a wrapped log: reading runs from 82 to the end of the file, then from 16 to
    // 78.
    const int32_t end = 16 + static_cast<int32_t>(head.size());
    WriteFile("/var/log/vemoconn.log", OldLog(end + static_cast<int32_t>(gap.size()), end, head + gap + tail));
    // vemobackup: empty.
    WriteFile("/var/log/vemobackup.log", OldLog(16, 16, ""));
    // vemocopy: begin beyond the file.
    WriteFile("/var/log/vemocopy.log", OldLog(4096, 16, a));

    ASSERT_EQ(UpdateLogConvert(), 0);
    struct stat st;
    ASSERT_EQ(stat("/var/log/vemolog", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string lineA = "err\t1970/01/01 00:00:00\tadmin:\tTest x\n";
    const std::string lineB = "warning\t1970/01/01 00:01:00\tbob:\tOther p q\n";
    const std::string lineC = "info\t1970/01/01 01:00:00\tcarol:\tTest z\n";
    EXPECT_EQ(Content("/var/log/vemolog/vemosys.log"), lineA + lineB);
    // The order comes from the place in the ring, not from the times: a has time 0 but stands
    // last, as the newest record.
    EXPECT_EQ(Content("/var/log/vemolog/vemoconn.log"), lineB + lineC + lineA);
    EXPECT_EQ(Content("/var/log/vemolog/vemobackup.log"), "");
    // The log with the unusable header still gets its text file, left empty.
    EXPECT_EQ(Content("/var/log/vemolog/vemocopy.log"), "");
    for (const char *n : {"vemosys", "vemoconn", "vemobackup"})
        EXPECT_FALSE(Exists(std::string("/var/log/") + n + ".log")) << n;
    // A header that points outside the file: nothing could be read, the old
    // file is kept.
    EXPECT_TRUE(Exists("/var/log/vemocopy.log"));

    // Again: no old file is left, the text logs stay.
    EXPECT_EQ(UpdateLogConvert(), 0);
    EXPECT_EQ(Content("/var/log/vemolog/vemosys.log"), lineA + lineB);
}

TEST(LogConvert, AFileCutShortGivesItsReadableRecordsAndIsKept)
{
    ASSERT_TRUE(SandboxReady());
    EventTexts();
    // Forty records in time order.
    std::string area;
    std::vector<std::pair<size_t, std::string>> records;  // end offset in the file, line
    // Records are one minute apart, so record i carries minute i and a user name of its own. A
    // missing or repeated record then shows up in the text.
    for (uint32_t i = 0; i < 40; i++) {
        const std::string who = "user" + std::to_string(i);
        area += Record(1, 60 * i, 0x11100001, {"", who, "x", "", "", ""});
        char when[32];
        snprintf(when, sizeof when, "1970/01/01 %02u:%02u:00", (60 * i) / 3600, (60 * i) / 60 % 60);
        // 16 for the header plus the area so far is the offset just past this record. A shortened
        // file holds the record in full when that offset is not beyond its size.
        records.push_back({16 + area.size(), std::string("info\t") + when + "\t" + who + ":\tTest x\n"});
    }
    // The header keeps pointing at the full length, so in the shortened files end lies beyond the
    // last byte.
    const std::string whole = OldLog(16, 16 + static_cast<int32_t>(area.size()), area);
    struct Case {
        const char *what;
        // The whole file has 1246 bytes. Cutting 400 leaves 846, which holds the first 27 records,
        // the last of them ending at 843. The third case leaves 20 bytes, 4 of them in the first
        // record.
        size_t cut;  // bytes cut from the end
        bool kept;
    } cases[] = {
        {"whole", 0, false},
        {"cut 400 bytes short", 400, true},
        {"cut inside the first record", whole.size() - 20, true},
        {"only the header left", whole.size() - 16, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case without text logs, so the result cannot include lines from the case
        // before.
        RemoveTree("/var/log/vemolog");
        const std::string old = whole.substr(0, whole.size() - c.cut);
        WriteFile("/var/log/vemosys.log", old);
        SyslogCapture log;
        ASSERT_EQ(UpdateLogConvert(), 0);
        std::string want;
        for (const auto &[end, line] : records)
            if (end <= old.size()) want += line;
        EXPECT_EQ(Content("/var/log/vemolog/vemosys.log"), want);
        EXPECT_EQ(Exists("/var/log/vemosys.log"), c.kept);
        if (c.kept) {
            EXPECT_EQ(Content("/var/log/vemosys.log"), old);
            EXPECT_TRUE(log.Contains("[/var/log/vemosys.log] kept: not every record could be read")) << log.Joined();
            // Again: the same records, the old file still kept.
            ASSERT_EQ(UpdateLogConvert(), 0);
            // As the old file stays, its records are converted again on the next run. The text
            // must be replaced, not added to, or each line would appear twice.
            EXPECT_EQ(Content("/var/log/vemolog/vemosys.log"), want);
            EXPECT_EQ(Content("/var/log/vemosys.log"), old);
        }
    }
}

TEST(LogConvert, NoOldFileOnlyMakesTheFolder)
{
    ASSERT_TRUE(SandboxReady());
    RemoveTree("/var/log/vemolog");
    for (const char *n : {"vemosys", "vemoconn", "vemobackup", "vemocopy", "vemonetbkp", "vemosur"})
        unlink((std::string("/var/log/") + n + ".log").c_str());
    EXPECT_EQ(UpdateLogConvert(), 0);
    // Without an old file no empty text log is made either; just the folder appears.
    EXPECT_TRUE(ListDir("/var/log/vemolog").empty());
    // A file in the folder's place: the old files stay.
    RemoveTree("/var/log/vemolog");
    // A regular file at this path keeps the folder from being made, so there is nowhere to write
    // the text logs.
    WriteFile("/var/log/vemolog", "");
    // An empty log would normally be converted and removed, as vemobackup is above. Here it must
    // stay, although the step still returns 0.
    WriteFile("/var/log/vemosur.log", OldLog(16, 16, ""));
    EXPECT_EQ(UpdateLogConvert(), 0);
    EXPECT_TRUE(Exists("/var/log/vemosur.log"));
}

}  // namespace
