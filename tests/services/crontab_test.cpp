// Crontab schedules: the lines written, the lines kept, the key match on
// the command field, reading lines back, and the signal to crond.
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_crontab.h"
#include "vemo_sched.h"
#include "vlibc_error.h"
#include "vlibc_lock.h"

using namespace vemo::test;

namespace {

// The tests work on this path itself. Each of them writes or removes the file before it uses it,
// so none depends on what another left behind.
const char kCrontab[] = "/etc/crontab";

// Nothing is checked here, so the tests can also build schedules that must be refused. Fields
// without a parameter, such as runsPerDay, stay zero, and snprintf cuts a command that is longer
// than its field but still ends it with a zero byte.
VEMOSCHEDULE Sched(int mask, int first, int step, int last, int minute, const std::string &cmd)
{
    VEMOSCHEDULE s = {};
    s.wdayMask = mask;
    s.firstHour = first;
    s.hourStep = step;
    s.lastHour = last;
    s.minute = minute;
    snprintf(s.szCommand, sizeof s.szCommand, "%s", cmd.c_str());
    return s;
}

// A missing file reads as "<missing>", so a comparison tells it apart from a file that is there
// but empty.
std::string Crontab() { return ReadFile(kCrontab).value_or("<missing>"); }

// Gives the permission bits with setuid, setgid and sticky. When stat fails the zeroed struct
// gives 0, which matches no mode expected here.
mode_t Mode()
{
    struct stat st = {};
    stat(kCrontab, &st);
    return st.st_mode & 07777;
}

// Lines of other owners, kept byte for byte by every rewrite: comments,
// settings, a CRLF line, a very long line, a command whose name holds the
// test keys as substrings, and a last line without its newline.
std::string OtherLines()
{
    // The last line has no newline, so whoever appends must put one in first, or the new line
    // would join the command /xyz. That is why the tests expect others + "\n" before an added
    // line.
    return "# /etc/crontab: system-wide crontab /x\n"
           "SHELL=/bin/sh\n"
           "MAILTO=\"\"\n"
           "0\t1\t*\t*\t*\troot\t/usr/bin/xyz --daily\r\n"
           "5\t2\t*\t*\t*\troot\t/bin/echo " +
           std::string(3000, 'a') +
           "\n"
           "7  3  *  *  1,2  root  /bin/run /x\n"
           "#30\t4\t*\t*\t*\troot\t/x\n"
           "15\t6\t*\t*\t*\troot\t/xyz";
}

// Runs `fn(i)` in n forked processes started together, each with no lock of
// its parent; true when every one of them ended with 0.
bool InProcesses(int n, const std::function<int(int)> &fn)
{
    // Every process gets its own number i, and the captured fn is copied into it by the fork. Only
    // the exit value comes back; changes to variables in the child do not reach the test.
    return InProcessesAtOnce(n, [&](int i) {
        // An open file inherited over fork can share its lock with the parent and the other
        // children. Without this call they could count as one holder and would not keep each other
        // out.
        VLIBCFileLockCloseAll();
        return fn(i);
    });
}

// A fake crond: waits for SIGHUP or SIGTERM and exits 10 or 20.
class Crond {
public:
    // The signals are blocked before the fork so that the child starts with them blocked. The pid
    // file is written last, when a signal sent to that pid can only become pending.
    Crond()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGHUP);
        sigaddset(&set, SIGTERM);
        // Were the block set in the child after the fork, a SIGHUP arriving earlier would kill it
        // by the default action, and Outcome() would give -1 instead of 10.
        sigprocmask(SIG_BLOCK, &set, &old_);
        pid_ = fork();
        if (pid_ == 0) {
            int sig = 0;
            // sigwait also takes a signal that became pending before the call, so it does not
            // matter whether the child gets here before or after the code under test signals it.
            sigwait(&set, &sig);
            // _exit leaves without running the exit handlers and buffered output copied from the
            // test process, which would otherwise show up twice.
            _exit(sig == SIGHUP ? 10 : 20);
        }
        // Only the parent gets here. Its own mask comes back, so the test process does not go on
        // with SIGHUP and SIGTERM blocked.
        sigprocmask(SIG_SETMASK, &old_, nullptr);
        WriteFile(VEMO_CROND_PID_PATH, std::to_string(pid_) + "\n");
    }
    ~Crond()
    {
        // Does work only when Outcome() was not reached. The check matters because kill(-1,
        // SIGKILL) would go to every process that may be signalled.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // 10 when it got SIGHUP first; 20 when only the closing SIGTERM came.
    int Outcome()
    {
        // A SIGHUP sent before returns first; give it a moment to arrive.
        struct timespec ts = {0, 100 * 1000 * 1000};
        nanosleep(&ts, nullptr);
        // Sent in every case, so the child ends and waitpid returns even when the tested call sent
        // nothing. If SIGHUP came first, the child has already taken it and its exit value stays
        // 10.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        // The child is reaped and its pid may be given to another process, so the destructor must
        // not signal it again.
        pid_ = -1;
        // -1 stands for a child that was killed by a signal instead of leaving through _exit, and
        // equals neither expected outcome.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    // Signal mask of the test process from before the constructor blocked the two signals.
    sigset_t old_;
};

}  // namespace

TEST(CrontabSchedule, WritesLinesAndReadsThemBack)
{
    // Bit n of the mask is weekday n: 0x41 has bits 0 and 6 and gives "0,6", 0x22 gives "1,5". 127
    // is written as "*", while 0xff is written as the list of all seven days. The runs count the
    // hours hit: 0-22/2 gives (22 - 0) / 2 + 1 = 12, and 1-23/5 gives 1, 6, 11, 16 and 21, so 5.
    struct Case {
        VEMOSCHEDULE in;
        const char *line;
        int runs;
    } cases[] = {
        {Sched(127, 3, 0, 3, 30, "/x"), "30\t3\t*\t*\t*\troot\t/x\n", 1},
        {Sched(0x41, 0, 2, 22, 5, "/a"), "5\t0-22/2\t*\t*\t0,6\troot\t/a\n", 12},
        {Sched(0x22, 4, 2, 4, 0, "/b"), "0\t4\t*\t*\t1,5\troot\t/b\n", 1},
        {Sched(0x7f, 2, 0, 5, 59, "/c arg"), "59\t2\t*\t*\t*\troot\t/c arg\n", 1},
        {Sched(0xff, 1, 5, 23, 1, "/d"), "1\t1-23/5\t*\t*\t0,1,2,3,4,5,6\troot\t/d\n", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        WriteFile(kCrontab, "");
        ASSERT_EQ(VEMOScheduleSetNoHup(&c.in, 0), 0);
        EXPECT_EQ(Crontab(), c.line);

        VEMOSCHEDULE out = {};
        ASSERT_EQ(VEMOScheduleGet(c.in.szCommand, &out), 1);
        // Bit 7 names no weekday and is lost on the way through the file: 0xff comes back as 0x7f.
        EXPECT_EQ(out.wdayMask, c.in.wdayMask & 0x7f);
        EXPECT_EQ(out.firstHour, c.in.firstHour);
        EXPECT_EQ(out.minute, c.in.minute);
        EXPECT_EQ(out.runsPerDay, c.runs);
        // A range is written only with a step and two different hours. Otherwise the line holds
        // just the first hour, so step 0 with hours 2 to 5 comes back as first 2, last 2, and step
        // 2 with hours 4 to 4 comes back with step 0.
        bool repeated = c.in.hourStep && c.in.firstHour != c.in.lastHour;
        EXPECT_EQ(out.hourStep, repeated ? c.in.hourStep : 0);
        EXPECT_EQ(out.lastHour, repeated ? c.in.lastHour : c.in.firstHour);
        // Only the first word of the command comes back.
        std::string cmd = c.in.szCommand;
        EXPECT_STREQ(out.szCommand, cmd.substr(0, cmd.find(' ')).c_str());
    }
}

TEST(CrontabSchedule, ReplacesAddsAndRemovesOnlyItsOwnLine)
{
    const std::string others = OtherLines();
    // Starts at 0600 so that the check for 0644 below proves that the rewrite sets the mode rather
    // than keeping what it found.
    WriteFile(kCrontab, others, 0600);

    // "/x" is no line's command yet: a substring in a comment, in another
    // command's name or in another command's arguments does not count.
    VEMOSCHEDULE s = Sched(127, 3, 0, 3, 30, "/x");
    ASSERT_EQ(VEMOScheduleSetNoHup(&s, 0), 0);
    // The "\n" ends the last line of the other owners, which had none; apart from that their text
    // is unchanged.
    EXPECT_EQ(Crontab(), others + "\n30\t3\t*\t*\t*\troot\t/x\n");
    EXPECT_EQ(Mode(), 0644u);

    // Replaced in place, everything else unchanged.
    WriteFile(kCrontab, others + "\n30\t3\t*\t*\t*\troot\t/x\n" + "1\t1\t*\t*\t*\troot\t/y\n");
    s = Sched(0x41, 0, 2, 22, 5, "/x");
    ASSERT_EQ(VEMOScheduleSetNoHup(&s, 0), 0);
    // The new line stands where the old one stood, before the line of /y. Removing the old line
    // and appending the new one would swap the two.
    EXPECT_EQ(Crontab(), others + "\n5\t0-22/2\t*\t*\t0,6\troot\t/x\n" + "1\t1\t*\t*\t*\troot\t/y\n");

    VEMOSCHEDULE got = {};
    EXPECT_EQ(VEMOScheduleGet("/x", &got), 1);
    EXPECT_EQ(got.minute, 5);

    ASSERT_EQ(VEMOScheduleRemoveNoHup("/x"), 0);
    // The newline once added after /xyz stays when the line of /x goes, since it now ends a line
    // of another owner.
    EXPECT_EQ(Crontab(), others + "\n1\t1\t*\t*\t*\troot\t/y\n");

    // No line of "/x" is left: nothing else may go, only the mode is set.
    chmod(kCrontab, 0600);
    // Removing a command that has no line is a success, so callers may repeat a removal.
    ASSERT_EQ(VEMOScheduleRemoveNoHup("/x"), 0);
    EXPECT_EQ(Mode(), 0644u);
    EXPECT_EQ(Crontab(), others + "\n1\t1\t*\t*\t*\troot\t/y\n");
    // Cleared first, so that 0x2000 can only come from the lookup below, which returns 0 for "not
    // found" rather than -1.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOScheduleGet("/x", &got), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
}

TEST(CrontabSchedule, TaskLinesOfAnOlderBuildGetTheRunnerOutsideTmp)
{
    // What an older build wrote: the task runner in /tmp, which any local
    // user could put there first. Other lines naming /tmp stay as they are.
    const std::string before =
        "SHELL=/bin/sh\n"
        "0\t1\t*\t*\t*\troot\t/tmp/vemoschedtask --run id=1\n"
        "5 2 * * 1,2 root   /tmp/vemoschedtask --run id=2\n"
        "#0\t3\t*\t*\t*\troot\t/tmp/vemoschedtask --run id=3\n"
        "0\t4\t*\t*\t*\troot\t/tmp/vemoschedtask.sh\n"
        "0\t5\t*\t*\t*\troot\t/bin/echo /tmp/vemoschedtask\n";
    // Only the runner's path changes in the two active lines; their tabs, blanks and arguments
    // stay. The commented line, the longer name vemoschedtask.sh and the path given as an argument
    // of echo are not the runner as a command, so they are kept.
    const std::string after =
        "SHELL=/bin/sh\n"
        "0\t1\t*\t*\t*\troot\t" VEMO_SCHED_TASK_RUNNER
        " --run id=1\n"
        "5 2 * * 1,2 root   " VEMO_SCHED_TASK_RUNNER
        " --run id=2\n"
        "#0\t3\t*\t*\t*\troot\t/tmp/vemoschedtask --run id=3\n"
        "0\t4\t*\t*\t*\troot\t/tmp/vemoschedtask.sh\n"
        "0\t5\t*\t*\t*\troot\t/bin/echo /tmp/vemoschedtask\n";
    WriteFile(kCrontab, before);
    VEMOSCHEDULE s = Sched(127, 3, 0, 3, 30, "/x");
    // The schedule set here is an unrelated one: any rewrite of the file converts the task lines
    // it passes.
    ASSERT_EQ(VEMOScheduleSetNoHup(&s, 0), 0);
    EXPECT_EQ(Crontab(), after + "30\t3\t*\t*\t*\troot\t/x\n");

    // A caller that still names the old runner gets the new one too.
    WriteFile(kCrontab, "SHELL=/bin/sh\n");
    // Key and line both carry the old path, and the line is stored with the new one.
    ASSERT_EQ(crontab_update_crontab("/tmp/vemoschedtask --run id=4",
                                     "0\t6\t*\t*\t*\troot\t/tmp/vemoschedtask --run id=4", 0),
              0);
    EXPECT_EQ(Crontab(), "SHELL=/bin/sh\n0\t6\t*\t*\t*\troot\t" VEMO_SCHED_TASK_RUNNER " --run id=4\n");
    // rfind with position 0 tests only the start of the string, so this checks that the path
    // begins with /usr/vemo/.
    EXPECT_EQ(std::string(VEMO_SCHED_TASK_RUNNER).rfind("/usr/vemo/", 0), 0u);
}

TEST(CrontabSchedule, ACommandNamingTheOldRunnerIsFoundReplacedAndRemovedAsWritten)
{
    // Written with the runner in place of the old path, so looked up,
    // replaced and removed the same way, whichever name the caller uses
    // and whether the file still holds an older build's line or not.
    const std::string oldCmd = "/tmp/vemoschedtask --run id=7", newCmd = VEMO_SCHED_TASK_RUNNER " --run id=7";
    const std::string line = "30\t3\t*\t*\t*\troot\t" + newCmd + "\n";
    // The cases mix the old and new name over set, get and remove, with and without a leading
    // blank, so each call has to bring its key to the same form before it compares.
    struct Case {
        std::string before, set, get, remove;
    } cases[] = {
        {"", oldCmd, oldCmd, oldCmd},
        {"", " " + oldCmd, oldCmd, " " + oldCmd},
        {"", oldCmd, newCmd, newCmd},
        {"", newCmd, oldCmd, oldCmd},
        {"0 1 * * * root /tmp/vemoschedtask --run id=7\n", oldCmd, oldCmd, oldCmd},
        {"0 1 * * * root /tmp/vemoschedtask --run id=7\n", newCmd, newCmd, oldCmd},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("[" + c.before + "] set [" + c.set + "] get [" + c.get + "] remove [" + c.remove + "]");
        WriteFile(kCrontab, "SHELL=/bin/sh\n" + c.before);
        VEMOSCHEDULE got = {};
        // The first four cases start without a line for this command. In the other two the old
        // path is in the file and is found by the old name in one and by the new name in the
        // other.
        if (!c.before.empty()) {
            EXPECT_EQ(VEMOScheduleGet(c.get.c_str(), &got), 1);
        }
        VEMOSCHEDULE s = Sched(127, 3, 0, 3, 30, c.set);
        // The second round must replace the line written by the first. If the key were compared as
        // given, /tmp/vemoschedtask would not match the stored new path and a second line would
        // appear.
        for (int time = 0; time < 2; time++) ASSERT_EQ(VEMOScheduleSetNoHup(&s, 0), 0);
        // A leading blank in the command is written as it is, after the tab that ends the user
        // field. Only the comparison of keys ignores it.
        EXPECT_EQ(Crontab(),
                  "SHELL=/bin/sh\n" + std::string(c.set[0] == ' ' ? "30\t3\t*\t*\t*\troot\t " + newCmd + "\n" : line));
        ASSERT_EQ(VEMOScheduleGet(c.get.c_str(), &got), 1);
        EXPECT_EQ(got.minute, 30);
        EXPECT_STREQ(got.szCommand, VEMO_SCHED_TASK_RUNNER);
        ASSERT_EQ(VEMOScheduleRemoveNoHup(c.remove.c_str()), 0);
        EXPECT_EQ(Crontab(), "SHELL=/bin/sh\n");
        EXPECT_EQ(VEMOScheduleGet(c.get.c_str(), &got), 0);
    }
}

TEST(CrontabSchedule, ScheduleLinesAndTaskLinesWrittenAtOnceAreAllKept)
{
    ASSERT_TRUE(SandboxReady());
    MakeDirs("/usr/vemo/etc");
    // The count at the end allows exactly 60 task lines, so nothing stored under either path may
    // add to it.
    unlink("/tmp/scheduled_tasks");
    unlink("/usr/vemo/etc/scheduled_tasks");
    WriteFile(kCrontab, "SHELL=/bin/sh\n5 4 * * * root /bin/true\n");
    // Four processes set schedules (replacing or appending, and removing
    // one of their own), four create tasks, which rewrite every task line.
    constexpr int kSchedules = 30, kTasks = 15;
    // All these commands share the first word /bin/echo, so the lines stay apart only because a
    // key is compared together with its arguments.
    auto command = [](int p, int i) { return "/bin/echo schedule-" + std::to_string(p) + "-" + std::to_string(i); };
    // Processes 0 to 3 set schedules and 4 to 7 create tasks. The exit values 1, 2 and 3 tell a
    // failed task, a failed set and a failed removal apart.
    ASSERT_TRUE(InProcesses(8, [&](int p) {
        if (p >= 4) {
            for (int i = 0; i < kTasks; i++) {
                VEMO_SCHED_TASK *task = VEMOSchedTaskAlloc();
                // The task is freed whether or not the save worked, so the result is kept in a
                // variable before the free.
                const bool saved = task && VEMOSchedTaskSave(task) == 0;
                VEMOSchedTaskFree(task);
                if (!saved) return 1;
            }
            return 0;
        }
        for (int i = 0; i < kSchedules; i++) {
            VEMOSCHEDULE s{};
            s.wdayMask = VEMO_SCHEDULE_EVERY_DAY;
            // The remainder keeps the hour valid for all 30 schedules: i = 24 gives hour 0 again.
            s.firstHour = s.lastHour = i % 24;
            s.minute = p;
            snprintf(s.szCommand, sizeof s.szCommand, "%s", command(p, i).c_str());
            // Even i sets in place and odd i appends. Each command is used once, so both ways add
            // exactly one line while the other processes rewrite the same file.
            if (VEMOScheduleSetNoHup(&s, i % 2) != 0) return 2;
        }
        // A null line removes the line of the key. Each process takes back its schedule 0, so
        // removals also run against the writes of the others.
        return crontab_update_crontab(command(p, 0).c_str(), nullptr, 0) == 0 ? 0 : 3;
    }));
    for (int p = 0; p < 4; p++) {
        for (int i = 0; i < kSchedules; i++) {
            VEMOSCHEDULE back{};
            // One lost update would show here as a 0 for some i other than 0, or as a 1 for a
            // removed schedule that came back.
            EXPECT_EQ(VEMOScheduleGet(command(p, i).c_str(), &back), i == 0 ? 0 : 1) << command(p, i);
        }
    }
    const std::vector<std::string> lines = FileLines(kCrontab);
    std::set<std::string> taskLines;
    for (const std::string &line : lines)
        if (line.find(VEMO_SCHED_TASK_RUNNER " --run id=") != std::string::npos) taskLines.insert(line);
    // The set keeps equal lines once, so this counts different tasks: 4 * 15 = 60. A line written
    // twice is caught by the total below instead.
    EXPECT_EQ(taskLines.size(), 4u * kTasks);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "SHELL=/bin/sh");
    EXPECT_EQ(lines[1], "5 4 * * * root /bin/true");
    // 2 first lines, 4 * 29 schedules and 4 * 15 tasks make 178. Lost lines make the total
    // smaller, duplicates and leftover lines make it larger.
    EXPECT_EQ(lines.size(), 2u + 4u * (kSchedules - 1) + 4u * kTasks);
}

TEST(CrontabSchedule, KeyMatchesTheCommandField)
{
    // A key matches when it is the whole command or its beginning up to a blank: "/x" finds "/x
    // --flag" but not "/xyz". A key may also hold several words, as with --fetch-all.
    struct Case {
        const char *line;
        const char *key;
        bool matches;
    } cases[] = {
        {"0\t1\t*\t*\t*\troot\t/usr/bin/xyz\n", "/x", false},
        {"0\t1\t*\t*\t*\troot\t/xyz\n", "/x", false},
        {"0\t1\t*\t*\t*\troot\t/bin/echo /x\n", "/x", false},
        {"#0\t1\t*\t*\t*\troot\t/x\n", "/x", false},
        {"X=/x\n", "/x", false},
        {"0\t1\t*\t*\t*\troot\t/x\n", "/x", true},
        {"0 1 * * * root   /x\n", "/x", true},
        {"0\t1\t*\t*\t*\troot\t/x --flag\n", "/x", true},
        {"0\t1\t*\t*\t*\troot\t/usr/vemo/bin/smartctl -t short /dev/sda\n", "/usr/vemo/bin/smartctl", true},
        {"0\t1\t*\t*\t*\troot\t/usr/vemo/sbin/vemoupgrade --fetch-all\n", "/usr/vemo/sbin/vemoupgrade --fetch-all",
         true},
        // Blanks before a key are no part of the command field.
        {"0\t1\t*\t*\t*\troot\t /x\n", " /x", true},
        {"0\t1\t*\t*\t*\troot\t/x\n", "\t/x", true},
        {"0\t1\t*\t*\t*\troot\t/xyz\n", " /x", false},
        {"0\t1\t*\t*\t*\troot\t/x\n", "  ", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.key);
        WriteFile(kCrontab, c.line);
        VEMOSCHEDULE got = {};
        EXPECT_EQ(VEMOScheduleGet(c.key, &got), c.matches ? 1 : 0);
        // A key of blanks only names no line: removing it is refused.
        const bool blank = strspn(c.key, " \t") == strlen(c.key);
        ASSERT_EQ(VEMOScheduleRemoveNoHup(c.key), blank ? -1 : 0);
        // Each file holds a single line, so a match leaves it empty. Without a match, or with a
        // refused blank key, the line must still be there unchanged.
        EXPECT_EQ(Crontab(), c.matches ? "" : c.line);
    }
}

TEST(CrontabSchedule, ACommandWrittenWithLeadingBlanksKeepsOneLine)
{
    WriteFile(kCrontab, "1\t1\t*\t*\t*\troot\t/y\n");
    VEMOSCHEDULE s = Sched(127, 3, 0, 3, 30, " /x");
    ASSERT_EQ(VEMOScheduleSetNoHup(&s, 0), 0);
    s.minute = 31;
    // The second set has to find the line of the first although both its key and the stored
    // command begin with a blank; otherwise the file would hold both minute 30 and minute 31.
    ASSERT_EQ(VEMOScheduleSetNoHup(&s, 0), 0);
    EXPECT_EQ(Crontab(), "1\t1\t*\t*\t*\troot\t/y\n31\t3\t*\t*\t*\troot\t /x\n");
    VEMOSCHEDULE got = {};
    ASSERT_EQ(VEMOScheduleGet(" /x", &got), 1);
    EXPECT_EQ(got.minute, 31);
    // The blank stays in the file but is not part of the command read back.
    EXPECT_STREQ(got.szCommand, "/x");
    ASSERT_EQ(VEMOScheduleRemoveNoHup(" /x"), 0);
    EXPECT_EQ(Crontab(), "1\t1\t*\t*\t*\troot\t/y\n");
}

TEST(CrontabSchedule, LinesOfAnyLength)
{
    const std::string longOther = "9\t9\t*\t*\t*\troot\t/other " + std::string(5000, 'o') + "\n";
    const std::string cmd = "/long " + std::string(1000, 'L');  // fills most of the field
    WriteFile(kCrontab, longOther);

    VEMOSCHEDULE s = Sched(1, 1, 0, 1, 1, cmd);
    ASSERT_EQ(VEMOScheduleSetNoHup(&s, 0), 0);
    // The line read from the file is compared with the uncut cmd, so this also shows that Sched()
    // did not shorten it.
    EXPECT_EQ(Crontab(), longOther + "1\t1\t*\t*\t0\troot\t" + cmd + "\n");

    VEMOSCHEDULE got = {};
    ASSERT_EQ(VEMOScheduleGet(cmd.c_str(), &got), 1);
    EXPECT_STREQ(got.szCommand, "/long");

    // The same long command is now the key as well: the line is found again and replaced, not
    // added a second time.
    s.minute = 2;
    ASSERT_EQ(VEMOScheduleSetNoHup(&s, 0), 0);
    EXPECT_EQ(Crontab(), longOther + "2\t1\t*\t*\t0\troot\t" + cmd + "\n");

    // A hand-written line far longer than the command field is found and
    // removed as well.
    const std::string huge = "3\t3\t*\t*\t*\troot\t/huge " + std::string(8000, 'h') + "\n";
    // The long line comes first here, so the lookup and the rewrite must take it as one line, with
    // the next line starting only after its newline.
    WriteFile(kCrontab, huge + longOther);
    EXPECT_EQ(VEMOScheduleGet("/huge", &got), 1);
    ASSERT_EQ(VEMOScheduleRemoveNoHup("/huge"), 0);
    EXPECT_EQ(Crontab(), longOther);
}

TEST(CrontabSchedule, AppendAddsALineEveryTime)
{
    WriteFile(kCrontab, "0\t0\t*\t*\t*\troot\t/x\n");
    VEMOSCHEDULE s = Sched(0x2, 8, 0, 8, 15, "/x");
    ASSERT_EQ(VEMOScheduleSetNoHup(&s, 1), 0);
    ASSERT_EQ(VEMOScheduleSetNoHup(&s, 1), 0);
    // Appending does not look for an older line of the command, so the same schedule set twice
    // stands there twice. Mask 0x2 is bit 1 and is written as weekday 1.
    EXPECT_EQ(Crontab(), "0\t0\t*\t*\t*\troot\t/x\n15\t8\t*\t*\t1\troot\t/x\n15\t8\t*\t*\t1\troot\t/x\n");

    // The command's first line is the one read back, also when it cannot be
    // read, and the one a set in place replaces.
    WriteFile(kCrontab, "f\t3\t*\t*\t*\troot\t/x --full\n");
    ASSERT_EQ(VEMOScheduleSetNoHup(&s, 1), 0);
    VEMOSCHEDULE got = {};
    // The line appended below is a good one, but the lookup does not pass over the first match to
    // reach it, so the result is -1 and not 1.
    EXPECT_EQ(VEMOScheduleGet("/x", &got), -1);
    ASSERT_EQ(VEMOScheduleSetNoHup(&s, 0), 0);
    EXPECT_EQ(VEMOScheduleGet("/x", &got), 1);
    EXPECT_EQ(got.minute, 15);
    // Only the first of the two lines was replaced. The appended one stays, which leaves two equal
    // lines.
    EXPECT_EQ(Crontab(), "15\t8\t*\t*\t1\troot\t/x\n15\t8\t*\t*\t1\troot\t/x\n");
}

TEST(CrontabSchedule, RefusesBadSchedulesWithoutTouchingTheFile)
{
    SyslogCapture log;
    const std::string before = OtherLines();
    WriteFile(kCrontab, before);

    struct Case {
        // Each case breaks one rule and is otherwise a schedule that could be written. Bit 7 alone
        // counts as no weekday, since 0x80 & 0x7f is 0.
        const char *what;
        VEMOSCHEDULE s;
    } cases[] = {
        {"no weekday", Sched(0, 1, 0, 1, 0, "/x")},
        {"only bit 7", Sched(0x80, 1, 0, 1, 0, "/x")},
        {"first hour 24", Sched(1, 24, 0, 24, 0, "/x")},
        {"first hour -1", Sched(1, -1, 0, 1, 0, "/x")},
        {"last below first", Sched(1, 5, 1, 4, 0, "/x")},
        {"last hour 24", Sched(1, 1, 1, 24, 0, "/x")},
        {"step 24", Sched(1, 1, 24, 2, 0, "/x")},
        {"step -1", Sched(1, 1, -1, 2, 0, "/x")},
        {"minute 60", Sched(1, 1, 0, 1, 60, "/x")},
        {"minute -1", Sched(1, 1, 0, 1, -1, "/x")},
        {"empty command", Sched(1, 1, 0, 1, 0, "")},
        {"blank command", Sched(1, 1, 0, 1, 0, "  \t ")},
        {"vertical tab command", Sched(1, 1, 0, 1, 0, "\v")},
        {"form feed command", Sched(1, 1, 0, 1, 0, " \f")},
        {"LF in command", Sched(1, 1, 0, 1, 0, "/x\n* * * * * root /evil")},
        {"CR in command", Sched(1, 1, 0, 1, 0, "/x\r")},
        {"CR inside command", Sched(1, 1, 0, 1, 0, "/usr/sbin/backup\r --full")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Replacing and appending must apply the same checks, so each bad schedule goes through
        // both.
        for (int append : {0, 1}) {
            // Cleared before each call, so that the 0x0D00 below was set by this call and not by
            // the one before.
            VLIBCErrorStateSetCode(0);
            EXPECT_EQ(VEMOScheduleSet(&c.s, append), -1);
            EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
        }
    }
    // A command that fills its field without a terminator.
    VEMOSCHEDULE full = Sched(1, 1, 0, 1, 0, "");
    // No zero byte is left in the field, so the length must be bounded by the field size; reading
    // it as a plain string would run past its end.
    memset(full.szCommand, 'a', sizeof full.szCommand);
    EXPECT_EQ(VEMOScheduleSetNoHup(&full, 0), -1);
    // One comparison after all the refused calls is enough, since a write by any of them would
    // still show.
    EXPECT_EQ(Crontab(), before);
    EXPECT_TRUE(log.Contains("VEMOScheduleSet(")) << log.Joined();
    // The message gives first hour, minute, step, last hour and command: the case "last below
    // first" has 5, 0, 1 and 4.
    EXPECT_TRUE(log.Contains("time or command error 5,0,1,4,/x")) << log.Joined();
    // A command with a line break is named up to it, and why it is refused.
    EXPECT_TRUE(log.Contains("cannot be one crontab line")) << log.Joined();
    EXPECT_FALSE(log.Contains("/evil") || log.Contains("--full")) << log.Joined();

    EXPECT_EQ(VEMOScheduleSet(nullptr, 0), -1);
    EXPECT_TRUE(log.Contains("PVEMOSCHEDULE is NULL"));

    // The lower function gets key and line directly and must refuse by itself: a missing or blank
    // key, also when the null line asks for removal, and a line break in either the line or the
    // key.
    struct Raw {
        const char *key;
        const char *line;
    } raws[] = {{nullptr, "x"},
                {"", "x"},
                {" \t", "1 1 * * * root  "},
                {" ", nullptr},
                {"/x", "1 1 * * * root /x\n1 1 * * * root /y"},
                {"/x\n", "1 1 * * * root /x"}};
    for (const Raw &r : raws) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(crontab_update_crontab(r.key, r.line, 0), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    VEMOSCHEDULE got = {};
    EXPECT_EQ(VEMOScheduleGet(nullptr, &got), -1);
    EXPECT_EQ(VEMOScheduleGet("/x", nullptr), -1);
    EXPECT_EQ(VEMOScheduleRemove(nullptr), -1);
    EXPECT_EQ(Crontab(), before);
}

TEST(CrontabSchedule, ReadsHandWrittenFields)
{
    // Weekday 7 is Sunday like 0, so "0,7" gives only bit 0. A 9 is logged and skipped while the
    // rest of the list counts, and empty entries are passed over: ",,3,," gives 1 << 3 = 0x8. The
    // range 3-9/2 hits 3, 5, 7 and 9, so 4 runs.
    struct Case {
        const char *line;
        int result;
        int mask, first, last, step, runs;
        const char *logged;
    } cases[] = {
        {"1\t2\t*\t*\t0,7\troot\t/x\n", 1, 0x1, 2, 2, 0, 1, nullptr},
        {"1\t2\t*\t*\t0,9\troot\t/x\n", 1, 0x1, 2, 2, 0, 1, "wday field exceeded. : 9"},
        {"1\t2\t*\t*\t,,3,,\troot\t/x\n", 1, 0x8, 2, 2, 0, 1, nullptr},
        {"1\t*\t*\t*\t*\troot\t/x\n", 1, 0x7f, 0, 0, 0, 1, nullptr},
        {"1\t3-9/2\t*\t*\t*\troot\t/x\n", 1, 0x7f, 3, 9, 2, 4, nullptr},
        {"1\t3-9/0\t*\t*\t*\troot\t/x\n", 1, 0x7f, 3, 9, 0, 1, nullptr},
        {"1\t1,2\t*\t*\t*\troot\t/x\n", -1, 0, 0, 0, 0, 0, "hour field format error. : 1,2"},
        {"1\t0-24/2\t*\t*\t*\troot\t/x\n", -1, 0, 0, 0, 0, 0, "hour field exceeded."},
        {"1\t9-3/2\t*\t*\t*\troot\t/x\n", -1, 0, 0, 0, 0, 0, "hour field exceeded."},
        {"1\t1-2/x\t*\t*\t*\troot\t/x\n", -1, 0, 0, 0, 0, 0, "hour field format error."},
        {"*/5\t1\t*\t*\t*\troot\t/x\n", -1, 0, 0, 0, 0, 0, "wday or hours field from /etc/crontab is empty "},
        {"1\t1\t1\t*\t*\troot\t/x\n", -1, 0, 0, 0, 0, 0, "is empty"},
        {"1\t1\t*\t*\t*\tadmin\t/x\n", -1, 0, 0, 0, 0, 0, "is empty"},
        {"1\t1\t*\t*\t0,1,2,3,4,5,6,0,1,2,3\troot\t/x\n", -1, 0, 0, 0, 0, 0, "wday field"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        SyslogCapture log;
        WriteFile(kCrontab, c.line);
        // These values match no expected result, so a field that was not filled on success, or was
        // written on failure, is noticed.
        VEMOSCHEDULE got = Sched(0x55, 7, 7, 7, 7, "untouched");
        got.runsPerDay = 7;
        ASSERT_EQ(VEMOScheduleGet("/x", &got), c.result);
        if (c.result == 1) {
            EXPECT_EQ(got.wdayMask, c.mask);
            EXPECT_EQ(got.firstHour, c.first);
            EXPECT_EQ(got.lastHour, c.last);
            EXPECT_EQ(got.hourStep, c.step);
            EXPECT_EQ(got.runsPerDay, c.runs);
            EXPECT_EQ(got.minute, 1);
        } else {
            // A failed read must not leave a half-filled struct behind, since the fields are
            // parsed one after the other and the error may come late.
            EXPECT_EQ(got.wdayMask, 0x55);  // left as it was
            EXPECT_STREQ(got.szCommand, "untouched");
        }
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << log.Joined();
        }
    }
}

TEST(CrontabSchedule, MissingCrontab)
{
    SyslogCapture log;
    unlink(kCrontab);
    VEMOSCHEDULE s = Sched(127, 1, 0, 1, 1, "/x");
    // Neither a set in place nor an append creates the file; both fail with the same code but log
    // different messages.
    EXPECT_EQ(VEMOScheduleSetNoHup(&s, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_TRUE(log.Contains("Failed to get line in crontab (0x900)")) << log.Joined();
    EXPECT_TRUE(log.Contains("fail to set the schedule to /etc/crontab"));
    EXPECT_EQ(VEMOScheduleSetNoHup(&s, 1), -1);
    EXPECT_TRUE(log.Contains("Failed to add line in crontab (0x900)"));
    VEMOSCHEDULE got = {};
    EXPECT_EQ(VEMOScheduleGet("/x", &got), -1);
    EXPECT_TRUE(log.Contains("fail to get schedule line from /etc/crontab"));
    EXPECT_EQ(VEMOScheduleRemoveNoHup("/x"), 0);  // nothing to remove
    // The calls above, including the removal that succeeded, must not have left a new file.
    EXPECT_FALSE(Exists(kCrontab));
}

TEST(CrontabSchedule, SignalsCrondOnlyWhenAsked)
{
    WriteFile(kCrontab, "");
    VEMOSCHEDULE s = Sched(127, 1, 0, 1, 1, "/x");
    // The calls share the crontab and run in order, so the removal of /x finds the lines that the
    // sets before it wrote. Outcome 10 means that a SIGHUP came, 20 that none did.
    struct Call {
        const char *what;
        std::function<int()> fn;
        int outcome;
    } calls[] = {
        {"set", [&] { return VEMOScheduleSet(&s, 0); }, 10},
        {"set appended", [&] { return VEMOScheduleSet(&s, 1); }, 10},
        {"set no hup", [&] { return VEMOScheduleSetNoHup(&s, 0); }, 20},
        {"remove", [] { return VEMOScheduleRemove("/x"); }, 10},
        {"remove no hup", [] { return VEMOScheduleRemoveNoHup("/x"); }, 20},
        {"update with hup", [] { return crontab_update_crontab("/y", "1\t1\t*\t*\t*\troot\t/y", 1); }, 10},
        {"update without", [] { return crontab_update_crontab("/y", nullptr, 0); }, 20},
        {"remove of nothing", [] { return VEMOScheduleRemove("/nothing"); }, 10},
    };
    for (const Call &c : calls) {
        SCOPED_TRACE(c.what);
        // Created before the call, because the constructor writes the pid file that the call
        // reads. Each call gets a new one, as the process ends with its first signal.
        Crond crond;
        EXPECT_EQ(c.fn(), 0);
        EXPECT_EQ(crond.Outcome(), c.outcome);
    }
}

TEST(CrontabSchedule, BadPidFilesSignalNothing)
{
    WriteFile(kCrontab, "");
    VEMOSCHEDULE s = Sched(127, 1, 0, 1, 1, "/x");
    // The text must be one plain process number above 1. kill would take 0 or -5 as a process
    // group, 1 is the init process, and 99999999999 does not fit a 32-bit pid. The two touch texts
    // would leave /tmp/pwned if they ever reached a shell.
    for (const char *text :
         {"", "0\n", "1\n", "-5\n", "abc\n", "12; touch /tmp/pwned\n", "$(touch /tmp/pwned)\n", "99999999999\n"}) {
        SCOPED_TRACE(text);
        SyslogCapture log;
        WriteFile(VEMO_CROND_PID_PATH, text);
        EXPECT_EQ(VEMOScheduleSet(&s, 0), 0);  // the write counts as done
        EXPECT_TRUE(log.Contains("Failed to hup crond")) << log.Joined();
        EXPECT_FALSE(Exists("/tmp/pwned"));
    }
    // No pid file, or one that is no regular file: no signal and no message.
    for (bool dir : {false, true}) {
        // Clears the file left by the loop above. RemoveTree also takes a directory, which makes
        // room in both rounds.
        RemoveTree(VEMO_CROND_PID_PATH);
        if (dir) MakeDirs(VEMO_CROND_PID_PATH);
        SyslogCapture log;
        EXPECT_EQ(VEMOScheduleRemove("/x"), 0);
        EXPECT_FALSE(log.Contains("Failed to hup crond"));
    }
}
