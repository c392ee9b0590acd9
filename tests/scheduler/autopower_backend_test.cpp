// The auto power back end: the times of /etc/power_sched.conf as tasks whose
// ids encode them, their changes, the power-on load into the BIOS device and
// the power-off check lines of /etc/crontab.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_sched.h"
#include "vemo_sched_backend.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// Each number in this file is enabled * 2^24 + weekdays * 2^16 + hour * 256 + minute. So 20846366
// is 1, 62, 23 and 30: enabled, Monday to Friday, 23:30.
constexpr const char *kConf = "/etc/power_sched.conf";
constexpr const char *kCheck = "/usr/vemo/bin/vemo_poweroff_feasible_check";
// PowerOn 0: disabled daily 07:05; PowerOn 1: enabled daily 08:00;
// PowerOff 0: enabled Monday to Friday 23:30.
constexpr const char *kFixture = "[Power On schedule]\n8324869\n25102336\n[Power Off schedule]\n20846366\n";

// Puts the sandbox into a known state before a test. An empty `conf` removes the schedule file
// instead of writing an empty one. Traces of earlier device use go too, so that a log or load file
// found later comes from the test itself, and without a pid file there is no crond to signal.
void Box(const std::string &conf = kFixture, const std::string &crontab = "SHELL=/bin/sh\n")
{
    if (conf.empty()) unlink(kConf);
    else WriteFile(kConf, conf);
    WriteFile("/etc/crontab", crontab);
    WriteFile("/dev/vemobios", "eup 2\n", 0600);
    unlink("/dev/vemobios.log");
    unlink("/dev/vemobios.poweron");
    WriteFile("/etc.defaults/vemoinfo.conf", "maxlanport=\"1\"\n");
    unlink("/var/run/crond.pid");
}

// Owns one zeroed task filled with the back end's defaults and frees it at the end of the scope.
// It must not be copied, as both copies would free the same pointer.
struct Task {
    VEMO_SCHED_TASK *t = static_cast<VEMO_SCHED_TASK *>(calloc(1, sizeof(VEMO_SCHED_TASK)));
    Task() { vemoautopower_get_default(t); }
    ~Task() { free(t); }
};

// A task of the given list and time, as a caller fills it in.
void Fill(VEMO_SCHED_TASK *t, const char *args, const char *week, unsigned hour, unsigned min, int enabled = 1)
{
    // The id is left alone, so the same helper serves new tasks and ones that already have an id.
    // Values out of range are passed on as they are; the tests rely on the back end refusing them
    // later.
    VEMOSchedTaskSetAppArgs(t, args);
    VEMOSchedTaskSetWeek(t, week);
    VEMOSchedTaskSetRunHour(t, hour);
    VEMOSchedTaskSetRunMin(t, min);
    VEMOSchedTaskSetEnabled(t, enabled);
}

// Picks the lines of /etc/crontab that name the check program, in file order, whatever their time
// fields or blanks look like.
std::vector<std::string> CheckLines()
{
    std::vector<std::string> out;
    const std::string text = ReadFile("/etc/crontab").value_or("");
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline ends at the end of the text; pos then passes the size and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        if (line.find(kCheck) != std::string::npos) out.push_back(line);
        pos = end + 1;
    }
    return out;
}

// Lets the real crontab program judge the syntax. The text is taken by value because it is edited
// before the check.
bool CrontabAccepts(std::string lines)
{
    // /etc/crontab has a user field that a user's own crontab lacks. Five characters go, the tab
    // and "root", and the second tab stays to separate the days from the command.
    for (size_t root; (root = lines.find("\troot\t")) != std::string::npos;) lines.erase(root, 5);
    // The crontab program needs its group and spool directory, which a bare sandbox may not have.
    if (system("getent group crontab >/dev/null || groupadd crontab") != 0) return false;
    MakeDirs("/var/spool/cron/crontabs");
    WriteFile("/tmp/check.cron", lines);
    // With -n the file is checked but not installed.
    return system("crontab -n /tmp/check.cron >/dev/null 2>&1") == 0;
}

// Builds the expected line field by field: minute, hour, any day, any month, weekdays, user,
// command. The tabs matter, since the tests compare whole lines.
std::string OffLine(const char *min, const char *hour, const char *days)
{
    return std::string(min) + "\t" + hour + "\t*\t*\t" + days + "\troot\t" + kCheck;
}

}  // namespace

TEST(AutoPowerBackend, IdsEncodeTheWholeEntry)
{
    ASSERT_TRUE(SandboxReady());
    // An id reads as decimal digits: one for list and state (6 and 7 power on, 8 and 9 power off,
    // the higher one enabled), three for the weekday mask, two for the hour and two for the
    // minute. So 90622330 is 9, 062, 23, 30.
    struct Row {
        AUTO_POWER_SCHED_ENTRY entry;
        int power_off;
        long id;
    };
    const Row rows[] = {
        {{0, 127, 7, 5}, 0, 61270705},
        {{1, 127, 8, 0}, 0, 71270800},
        {{0, 1, 0, 0}, 1, 80010000},
        {{1, 62, 23, 30}, 1, 90622330},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(vemoautopower_get_from_psched(&row.entry, row.power_off), row.id);
        AUTO_POWER_SCHED_ENTRY back{};
        // Starts at a value no answer has, so a call that failed to set it would be noticed.
        int power_off = -1;
        ASSERT_EQ(vemoautopower_id_to_psched(row.id, &back, &power_off), 1) << row.id;
        EXPECT_EQ(memcmp(&back, &row.entry, sizeof back), 0) << row.id;
        EXPECT_EQ(power_off, row.power_off) << row.id;
        EXPECT_EQ(vemoautopower_is_own_id(row.id), 1);
    }
    EXPECT_EQ(vemoautopower_get_from_psched(nullptr, 0), -1);
    // The first two lie just outside the range, on either side of 60000000 to 99999999. A foreign
    // id is answered with "not found" (0) and not with an error.
    for (long id : {59999999L, 100000000L, -70000000L, 3L}) {
        EXPECT_EQ(vemoautopower_is_own_id(id), 0) << id;
        Task task;
        EXPECT_EQ(vemoautopower_get_by_id(id, task.t), 0) << id;
    }
}

TEST(AutoPowerBackend, TheScheduleFileListsAsTasks)
{
    ASSERT_TRUE(SandboxReady());
    Box();
    // Appended behind what the caller's list holds already.
    VEMO_SCHED_TASK *list = static_cast<VEMO_SCHED_TASK *>(calloc(1, sizeof(VEMO_SCHED_TASK)));
    list->id = 7;
    // The count covers the three tasks added, not the one already in the list.
    ASSERT_EQ(vemoautopower_list(&list, nullptr), 3);
    std::vector<VEMO_SCHED_TASK *> got;
    // Starts behind the caller's own node, which must stay at the head.
    for (VEMO_SCHED_TASK *t = list->next; t; t = t->next) got.push_back(t);
    ASSERT_EQ(got.size(), 3u);
    // The tasks come out in the reverse of the file's order. The number in a name is the position
    // within its own section, counted from 0.
    EXPECT_STREQ(got[0]->szName, "PowerOff task 0");
    EXPECT_STREQ(got[1]->szName, "PowerOn task 1");
    EXPECT_STREQ(got[2]->szName, "PowerOn task 0");
    EXPECT_EQ(got[0]->id, 90622330);
    EXPECT_EQ(got[1]->id, 71270800);
    EXPECT_EQ(got[2]->id, 61270705);

    const VEMO_SCHED_TASK *off = got[0];
    // The mask 62 is 0111110 in binary, the five middle days. Fewer than seven days make the task
    // weekly; the mask 127 further down makes it daily.
    EXPECT_STREQ(off->szWeek, "0111110");
    EXPECT_EQ(off->type, VEMO_SCHED_TYPE_WEEKLY);
    EXPECT_EQ(off->state, VEMO_SCHED_STATE_ENABLED);
    EXPECT_EQ(off->runHour, 23u);
    // The last hour equals the first and there is no repeat, so the task is due once on each of
    // its days.
    EXPECT_EQ(off->lastWorkHour, 23u);
    EXPECT_EQ(off->runMin, 30u);
    EXPECT_EQ(off->repeatHour, 0u);
    EXPECT_EQ(off->canRunFromUI, 1);
    EXPECT_EQ(off->canEditName, 0);
    EXPECT_EQ(off->listable, 1);
    EXPECT_EQ(off->backend, VEMO_SCHED_BACKEND_AUTOPOWER);
    EXPECT_STREQ(off->szAppArgs, "poweroff");
    EXPECT_STREQ(off->szAction, "#schedule:power_off#");
    EXPECT_STREQ(off->szApp, "VEMO.VUI.TaskScheduler.AutoPower");
    EXPECT_STREQ(off->szAppName, "#schedule:power_on_off#");
    EXPECT_STRNE(off->szNextTriggerTime, "");

    EXPECT_EQ(got[1]->state, VEMO_SCHED_STATE_ENABLED);
    EXPECT_EQ(got[1]->type, VEMO_SCHED_TYPE_DAILY);
    EXPECT_EQ(got[2]->state, VEMO_SCHED_STATE_DISABLED);
    EXPECT_EQ(got[2]->canRunFromUI, 0);
    EXPECT_STREQ(got[2]->szAppArgs, "poweron");
    // Frees the whole chain, the caller's own first node included.
    VEMOSchedTaskListFree(&list);

    // A filter drops what it refuses.
    list = nullptr;
    // State 1 matches the two enabled entries; the disabled power-on time is neither listed nor
    // counted.
    EXPECT_EQ(vemoautopower_list(&list, [](const VEMO_SCHED_TASK *t) { return t->state == 1 ? 1 : 0; }), 2);
    VEMOSchedTaskListFree(&list);

    Task task;
    ASSERT_EQ(vemoautopower_get_by_id(71270800, task.t), 1);
    // A lookup by id names the task differently from the listing: "Poweron 1" here, "PowerOn task
    // 1" there.
    EXPECT_STREQ(task.t->szName, "Poweron 1");
    EXPECT_EQ(task.t->id, 71270800);
    // One minute off is a different id. It is well formed but not in the file, so the result is 0.
    EXPECT_EQ(vemoautopower_get_by_id(71270801, task.t), 0);
    // Through the task operations, whose table finds the back end by id.
    Task viaOps;
    // The task operations return 0 for success, whereas the back end's own lookup returns 1 for
    // found and 0 for not found.
    ASSERT_EQ(VEMOSchedTaskGetByID(90622330, viaOps.t), 0);
    EXPECT_STREQ(viaOps.t->szName, "Poweroff 0");
    EXPECT_EQ(viaOps.t->backend, VEMO_SCHED_BACKEND_AUTOPOWER);

    // No file: nothing to list; a file without a list is an error.
    unlink(kConf);
    list = nullptr;
    EXPECT_EQ(vemoautopower_list(&list, nullptr), 0);
    EXPECT_EQ(list, nullptr);
    WriteFile(kConf, "[Power On schedule]\n25102336\n");
    // The power-on entry is readable, but without the second heading the whole call fails and the
    // list stays null, so a caller never gets half a schedule.
    EXPECT_EQ(vemoautopower_list(&list, nullptr), -1);
    EXPECT_EQ(list, nullptr);
}

TEST(AutoPowerBackend, DefaultsAndTheTableRow)
{
    ASSERT_TRUE(SandboxReady());
    Task task;
    EXPECT_STREQ(task.t->szName, "Power");
    EXPECT_STREQ(task.t->szAppName, "#schedule:power_on_off#");
    // A default task has no entry in the file yet, hence no id; create works one out from the
    // time.
    EXPECT_EQ(task.t->id, -1);
    EXPECT_EQ(task.t->state, VEMO_SCHED_STATE_ENABLED);
    EXPECT_EQ(task.t->type, VEMO_SCHED_TYPE_DAILY);

    VEMO_SCHED_BACKEND row{};
    // The name must match this back end. On a mismatch the row stays as it was, which the null
    // list pointer shows.
    EXPECT_EQ(vemoautopower_init("vemoschedule", &row), -1);
    EXPECT_EQ(row.list, nullptr);
    ASSERT_EQ(vemoautopower_init("vemoautopower", &row), 0);
    EXPECT_EQ(row.is_own_id, vemoautopower_is_own_id);
    EXPECT_EQ(row.run, vemoautopower_run);
    EXPECT_EQ(vemoautopower_init(nullptr, &row), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(AutoPowerBackend, ChangesReachTheFileTheBiosAndCrontab)
{
    ASSERT_TRUE(SandboxReady());
    // Starts without a schedule file and with a crontab whose last line lacks its newline. The new
    // line must not be glued to that one.
    Box("", "SHELL=/bin/sh\n5 4 * * * root /bin/true");
    MakeDirs("/var/run");
    FakeProcess crond("crond");
    // The pid file is how a change finds the daemon to notify.
    crond.WritePidFile("/var/run/crond.pid");

    // A power-off time: its line ends /etc/crontab, crond hears of it.
    Task off;
    Fill(off.t, "poweroff", "0111110", 23, 30);
    // An empty name must be replaced by a default on create.
    VEMOSchedTaskSetName(off.t, "");
    ASSERT_EQ(vemoautopower_create(off.t), 0);
    EXPECT_EQ(off.t->id, 90622330);
    EXPECT_STREQ(off.t->szName, "Power task");
    // The file is created with both headings, even though one list is empty; a file lacking one
    // could not be read back.
    EXPECT_EQ(ReadFile(kConf).value_or(""), "[Power On schedule]\n[Power Off schedule]\n20846366\n");
    const std::string line = OffLine("30", "23", "1,2,3,4,5");
    EXPECT_EQ(ReadFile("/etc/crontab").value_or(""), "SHELL=/bin/sh\n5 4 * * * root /bin/true\n" + line + "\n");
    EXPECT_TRUE(CrontabAccepts(line + "\n"));
    int status = 0;
    ASSERT_EQ(waitpid(crond.Pid(), &status, 0), crond.Pid());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP);
    // The process is gone and reaped, so its number must not be signalled by the changes that
    // follow.
    unlink("/var/run/crond.pid");

    // The same time again is overwritten in place.
    Task again;
    Fill(again.t, "poweroff", "0111110", 23, 30);
    // The same time gives the same id, 90622330, and with it the same entry. Neither the schedule
    // nor crontab may gain a second line.
    ASSERT_EQ(vemoautopower_create(again.t), 0);
    EXPECT_EQ(ReadFile(kConf).value_or(""), "[Power On schedule]\n[Power Off schedule]\n20846366\n");
    EXPECT_EQ(CheckLines(), std::vector<std::string>{line});

    // A power-on time is loaded into the BIOS (UTC here).
    setenv("TZ", "UTC0", 1);
    Task on;
    Fill(on.t, "poweron", "1111111", 7, 0);
    ASSERT_EQ(vemoautopower_create(on.t), 0);
    EXPECT_EQ(on.t->id, 71270700);
    const std::string loaded = ReadFile("/dev/vemobios.poweron").value_or("");
    // The size is checked first, because the memcpy below reads a full structure from the text.
    ASSERT_EQ(loaded.size(), sizeof(AUTO_POWER_ON_HW));
    AUTO_POWER_ON_HW hw;
    memcpy(&hw, loaded.data(), sizeof hw);
    // The power-off entry already in the file must not be loaded along with it.
    EXPECT_EQ(hw.count, 1);
    EXPECT_EQ(hw.items[0].hour, 7);
    EXPECT_EQ(hw.items[0].weekdays, 0x7F);

    // An edit replaces the entry in place and leaves the new id in the task.
    Task edit;
    ASSERT_EQ(vemoautopower_get_by_id(90622330, edit.t), 1);
    VEMOSchedTaskSetRunMin(edit.t, 45);
    // The task still carries the old id, and that is what finds the entry to replace. Changing the
    // minute from 30 to 45 turns 20846366 into 20846381 and the id into 90622345, so callers have
    // to go on with the id left in the task.
    ASSERT_EQ(vemoautopower_edit(edit.t), 0);
    EXPECT_EQ(edit.t->id, 90622345);
    EXPECT_EQ(ReadFile(kConf).value_or(""), "[Power On schedule]\n25102080\n[Power Off schedule]\n20846381\n");
    Task probe;
    EXPECT_EQ(vemoautopower_get_by_id(90622330, probe.t), 0);
    EXPECT_EQ(vemoautopower_get_by_id(90622345, probe.t), 1);
    EXPECT_EQ(CheckLines(), std::vector<std::string>{OffLine("45", "23", "1,2,3,4,5")});

    // Deleting an id the file does not hold changes nothing at all.
    struct stat before, after;
    ASSERT_EQ(stat("/etc/crontab", &before), 0);
    const std::string conf = ReadFile(kConf).value_or("");
    // Removed so that any use of the device by the delete would show as a new log.
    unlink("/dev/vemobios.log");
    EXPECT_EQ(vemoautopower_delete(90622330), 0);
    EXPECT_EQ(ReadFile(kConf).value_or(""), conf);
    ASSERT_EQ(stat("/etc/crontab", &after), 0);
    // A rewrite through a new file would change the inode, one in place would change the
    // modification time; together they show that crontab was not touched.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_FALSE(Exists("/dev/vemobios.log"));

    EXPECT_EQ(vemoautopower_delete(90622345), 1);
    EXPECT_EQ(CheckLines(), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(kConf).value_or(""), "[Power On schedule]\n25102080\n[Power Off schedule]\n");
}

TEST(AutoPowerBackend, TasksWithoutAValidTimeOrListAreRefused)
{
    ASSERT_TRUE(SandboxReady());
    Box();
    struct Bad {
        const char *what, *args, *week;
        unsigned hour, min;
        int code;
    };
    // Each row spoils one field of an otherwise valid task. Hour 256 is the telling one: 256 * 256
    // is 65536, which would spill into the weekday part of the number, so the range has to be
    // checked before packing.
    const Bad bads[] = {
        {"app args", "power", "1111111", 7, 0, 0x0D00},      {"hour 24", "poweroff", "1111111", 24, 0, 0x0D00},
        {"hour 256", "poweron", "1111111", 256, 0, 0x0D00},  {"minute 60", "poweroff", "1111111", 7, 60, 0x0D00},
        {"no weekday", "poweroff", "0000000", 7, 0, 0x0D00},
    };
    for (const Bad &bad : bads) {
        Task task;
        Fill(task.t, bad.args, bad.week, bad.hour, bad.min);
        EXPECT_EQ(vemoautopower_create(task.t), -1) << bad.what;
        EXPECT_EQ(VLIBCErrorStateCode(), bad.code) << bad.what;
        EXPECT_EQ(ReadFile(kConf).value_or(""), kFixture) << bad.what;
    }
    Task edit;
    ASSERT_EQ(vemoautopower_get_by_id(90622330, edit.t), 1);
    // An edit is checked like a create, and on refusal the old entry stays in place.
    VEMOSchedTaskSetRunHour(edit.t, 25);
    EXPECT_EQ(vemoautopower_edit(edit.t), -1);
    EXPECT_EQ(ReadFile(kConf).value_or(""), kFixture);
}

TEST(AutoPowerBackend, SyncWritesOneCheckLinePerEnabledPowerOffTime)
{
    ASSERT_TRUE(SandboxReady());
    // Two enabled times, a disabled one, an enabled one without a weekday
    // (crontab refuses it) and stale check lines.
    Box("[Power On schedule]\n[Power Off schedule]\n20846366\n8329472\n16777216\n25104646\n",
        "SHELL=/bin/sh\n0 1 * * * root /usr/vemo/bin/vemo_poweroff_feasible_check\n"
        "0 2 * * * root /bin/true\n0 3 * * * root /usr/vemo/bin/vemo_poweroff_feasible_check\n");
    SyslogCapture syslog;
    // The entry without a weekday makes the sync return -1, yet the valid times are still written,
    // so one bad entry does not cost the others their lines.
    EXPECT_EQ(vemoautopower_sync(), -1);
    EXPECT_TRUE(syslog.Contains("VEMOScheduleSet Error 3328")) << syslog.Joined();
    // The disabled entry 8329472 gets no line. All seven days are written as "*" instead of a list
    // of numbers: 25104646 is 17:06 daily.
    const std::string lines = OffLine("30", "23", "1,2,3,4,5") + "\n" + OffLine("6", "17", "*") + "\n";
    // Both old check lines are gone, the unrelated line between them survives, and the new ones
    // stand at the end.
    EXPECT_EQ(ReadFile("/etc/crontab").value_or(""), "SHELL=/bin/sh\n0 2 * * * root /bin/true\n" + lines);
    EXPECT_TRUE(CrontabAccepts(lines));

    // Without the bad entry the sync succeeds and lines are not doubled.
    WriteFile(kConf, "[Power On schedule]\n[Power Off schedule]\n20846366\n8329472\n25104646\n");
    EXPECT_EQ(vemoautopower_sync(), 0);
    EXPECT_EQ(ReadFile("/etc/crontab").value_or(""), "SHELL=/bin/sh\n0 2 * * * root /bin/true\n" + lines);

    // No BIOS device: the power-on load fails and so does the sync.
    unlink("/dev/vemobios");
    EXPECT_EQ(vemoautopower_sync(), -1);
}

TEST(AutoPowerBackend, AFullListTakesNoMoreAndALongerOneIsNotRewritten)
{
    ASSERT_TRUE(SandboxReady());
    // Builds n different enabled daily power-off times, one minute apart from 00:00. For i = 61
    // that is hour 1, minute 1. With up to 101 entries the last is 01:40, so 23:30 is free.
    auto listOf = [](int n) {
        std::string text = "[Power On schedule]\n[Power Off schedule]\n";
        for (int i = 0; i < n; i++) text += std::to_string(0x017F0000 + (i / 60) * 256 + i % 60) + "\n";
        return text;
    };
    Box(listOf(100));
    Task task;
    Fill(task.t, "poweroff", "0111110", 23, 30);
    EXPECT_EQ(vemoautopower_create(task.t), -1);
    // The limit is 100 entries per list, and a create beyond it leaves the file unchanged.
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    EXPECT_EQ(ReadFile(kConf).value_or(""), listOf(100));
    // An entry already there is still replaced.
    Fill(task.t, "poweroff", "1111111", 0, 0);
    EXPECT_EQ(vemoautopower_create(task.t), 0);

    Box(listOf(101));
    // The id exists (i = 0), but a list over the limit is refused even for a delete that would
    // shorten it, so no surplus entry is lost in a rewrite. Looking up one entry still works.
    EXPECT_EQ(vemoautopower_delete(91270000), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    Task edit;
    ASSERT_EQ(vemoautopower_get_by_id(91270001, edit.t), 1);
    VEMOSchedTaskSetRunHour(edit.t, 5);
    EXPECT_EQ(vemoautopower_edit(edit.t), -1);
    EXPECT_EQ(ReadFile(kConf).value_or(""), listOf(101));
}

TEST(AutoPowerBackend, RunChecksWhetherThePowerOffMayHappen)
{
    ASSERT_TRUE(SandboxReady());
    FakeToolOptions fails;
    // The fake check program ends with status 2, which has to show up in the result below.
    fails.status = 2;
    FakeTool check = InstallFakeTool(kCheck, fails);
    Task on, off;
    Fill(on.t, "poweron", "1111111", 7, 0);
    Fill(off.t, "poweroff", "1111111", 7, 0);
    // Values that no outcome has, so the checks prove that both outputs are written.
    int status = -5;
    char comment[8] = "zz";
    // Running a power-on task starts nothing: the call succeeds with status 3, an empty comment
    // and no call of the check program.
    ASSERT_EQ(vemoautopower_run(on.t, &status, comment, sizeof comment), 0);
    EXPECT_EQ(status, 3);
    EXPECT_STREQ(comment, "");
    EXPECT_TRUE(check.Calls().empty());

    ASSERT_EQ(vemoautopower_run(off.t, &status, comment, sizeof comment), 0);
    EXPECT_EQ(status, 7);
    // The comment is the program's exit status as text.
    EXPECT_STREQ(comment, "2");
    EXPECT_EQ(check.Calls().size(), 1u);

    // There must be room for at least the terminating zero, so a size of 0 is refused.
    EXPECT_EQ(vemoautopower_run(off.t, &status, comment, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(vemoautopower_run(off.t, nullptr, comment, 4), -1);
}

TEST(AutoPowerBackend, TheTaskOperationsReachTheBackEnd)
{
    ASSERT_TRUE(SandboxReady());
    Box();
    MakeDirs("/usr/vemo/etc");
    VEMO_SCHED_TASK *task = VEMOSchedTaskAlloc();
    ASSERT_NE(task, nullptr);
    // Has to come before the defaults are asked for, as the back end set here decides whose
    // defaults are filled in.
    VEMOSchedTaskSetBackend(task, VEMO_SCHED_BACKEND_AUTOPOWER);
    ASSERT_EQ(VEMOSchedTaskGetDefault(task), 0);
    EXPECT_STREQ(task->szName, "Power");
    Fill(task, "poweron", "1111111", 7, 0);
    // The default id of -1 means that there is no entry yet, so saving creates one and puts its id
    // into the task.
    ASSERT_EQ(VEMOSchedTaskSave(task), 0);
    EXPECT_EQ(task->id, 71270700);
    VEMO_SCHED_TASK *loaded = VEMOSchedTaskAlloc();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(VEMOSchedTaskLoad(71270700, loaded), 0);
    // The fixture already holds power-on entries 0 and 1, so the new one is number 2.
    EXPECT_STREQ(loaded->szName, "Poweron 2");
    EXPECT_EQ(loaded->backend, VEMO_SCHED_BACKEND_AUTOPOWER);
    VEMOSchedTaskFree(loaded);
    VEMOSchedTaskFree(task);
}
