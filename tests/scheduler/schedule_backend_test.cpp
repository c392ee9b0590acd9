// The schedule back end: the task store and its two copies, task ids, the
// task lines of /etc/crontab, the signal to crond and running a task now.
#include <fcntl.h>
#include <signal.h>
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

// Runs the scheduler's back end against real files and processes inside a sandbox. A test clears
// both store copies, saves tasks through the library, then reads back the store, the crontab or a
// process status to see what came of it. The working copy in /tmp is the one read first; the
// persistent one fills in when it is missing or open to others. Saving picks the id, writes both
// copies and rebuilds the task lines of the crontab from the whole store. As an id depends on what
// is stored already, the order of saves decides the ids each test expects.
constexpr const char *kWork = "/tmp/scheduled_tasks";
constexpr const char *kStore = "/usr/vemo/etc/scheduled_tasks";

// Both copies have to go: with only the working copy removed, the next read would bring the old
// tasks back from the persistent one.
void EmptySystem(const std::string &crontab = "SHELL=/bin/sh\n")
{
    MakeDirs("/usr/vemo/etc");
    unlink(kWork);
    unlink(kStore);
    WriteFile("/etc/crontab", crontab);
}

// Frees its task at the end of the scope. Allocation reads the store to make up a name such as
// "Task 3", so the store must be set up before one is declared. It must not be copied, or the same
// task would be freed twice.
struct Task {
    VEMO_SCHED_TASK *t = VEMOSchedTaskAlloc();
    ~Task() { VEMOSchedTaskFree(t); }
};

// Stores a default task under the id without touching /etc/crontab.
void StoreTask(long id)
{
    Task task;
    task.t->id = static_cast<int32_t>(id);
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(vemoschedule_set_section(id, task.t), 1);
}

// Keeps just the lines that mention the runner, in file order, so that tests need not know what
// else the crontab holds.
std::string TaskLines()
{
    std::string out, text = ReadFile("/etc/crontab").value_or("");
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end - pos + 1);
        if (line.find("vemoschedtask") != std::string::npos) out += line;
        // Without a last line end, find gives npos, and npos + 1 would wrap to 0 and start over
        // from the first line; jumping to the size ends the loop.
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// crontab's own check of a line, without the user field of /etc/crontab.
bool CrontabAccepts(const std::string &line)
{
    std::string user = line;
    // The pattern has six characters and five are erased, so one tab stays between the weekday
    // field and the command. With the user field left in, a user crontab would take "root" as the
    // command.
    for (size_t root; (root = user.find("\troot\t")) != std::string::npos;) user.erase(root, 5);
    // The group is added only if it is not there yet, and a failure counts as a line not accepted.
    if (system("getent group crontab >/dev/null || groupadd crontab") != 0) return false;
    MakeDirs("/var/spool/cron/crontabs");
    WriteFile("/tmp/check.cron", user);
    return system("crontab -n /tmp/check.cron >/dev/null 2>&1") == 0;
}

}  // namespace

TEST(SchedBackend, NextIdIsTheLowestFreeOne)
{
    ASSERT_TRUE(SandboxReady());
    struct Row {
        std::vector<long> ids;
        long next;
    };
    // A gap is used before the end: with 1, 2 and 5 stored the next id is 3. A free 1 comes before
    // all else, also in an empty store.
    const Row rows[] = {{{1, 2, 5}, 3}, {{2, 3}, 1}, {{1}, 2}, {{1, 2, 3}, 4}, {{}, 1}};
    for (const Row &row : rows) {
        EmptySystem();
        for (long id : row.ids) StoreTask(id);
        long next = 0;
        ASSERT_EQ(vemoschedule_next_id(&next), 0);
        EXPECT_EQ(next, row.next) << row.ids.size();
    }
}

TEST(SchedBackend, ANewTaskTakesItsIdFromTheStoreAsItIsWhenSaved)
{
    ASSERT_TRUE(SandboxReady());
    // Between naming a new task (Alloc) and saving it, the store is edited
    // in place: same size, same inode, the old modification time put back.
    // The save must see the edit, not the listing made for the name.
    EmptySystem();
    StoreTask(1);
    StoreTask(2);
    Task fresh;
    EXPECT_STREQ(fresh.t->szName, "Task 3");
    std::string work = ReadFile(kWork).value_or("");
    struct stat before;
    ASSERT_EQ(stat(kWork, &before), 0);
    // Each pair has texts of equal length, so the file keeps its size while task 2 turns into task
    // 3. Header and id value are changed together to keep the section consistent.
    for (const auto &[from, to] : {std::pair<std::string, std::string>{"[2]\n", "[3]\n"}, {"id=\"2\"", "id=\"3\""}}) {
        const size_t at = work.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        work.replace(at, from.size(), to);
    }
    {
        // Opened without truncating or replacing, so the inode stays the same as well.
        const int fd = open(kWork, O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, work.data(), work.size(), 0), static_cast<ssize_t>(work.size()));
        // Putting the times back leaves no trace in size, inode or modification time. A listing
        // kept on the strength of those three would look current and give id 3, which is taken by
        // now.
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(futimens(fd, times), 0);
        close(fd);
    }
    ASSERT_EQ(VEMOSchedTaskSave(fresh.t), 0);
    // The edit freed id 2, so the task gets 2 although its name still says 3.
    EXPECT_EQ(fresh.t->id, 2);
    // Tasks 1 and 3 were put in the store without a crontab line; one save writes the lines of all
    // three.
    EXPECT_EQ(TaskLines(),
              "0\t0\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=1\n"
              "0\t0\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=2\n"
              "0\t0\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=3\n");

    // Unchanged in between, the store gives the id the name was made for.
    Task next;
    EXPECT_STREQ(next.t->szName, "Task 4");
    ASSERT_EQ(VEMOSchedTaskSave(next.t), 0);
    EXPECT_EQ(next.t->id, 4);
    EXPECT_NE(TaskLines().find("id=4\n"), std::string::npos);
}

TEST(SchedBackend, TasksBecomeExactCrontabLinesInIdOrder)
{
    ASSERT_TRUE(SandboxReady());
    // The last line has no line end; stale task lines go away, those of
    // an older build that ran the runner from /tmp too.
    EmptySystem(
        "SHELL=/bin/sh\n0 1 * * * root /tmp/vemoschedtask --run id=99\n"
        "0 2 * * * root /usr/vemo/bin/vemoschedtask --run id=98\n"
        "5 4 * * * root /bin/true");
    struct Kind {
        void (*setType)(VEMO_SCHED_TASK *);
        unsigned hour, min, repeat, last, day, month;
        const char *week;
        int enabled;
    };
    auto daily = [](VEMO_SCHED_TASK *t) { VEMOSchedTaskSetTypeDaily(t); };
    auto weekly = [](VEMO_SCHED_TASK *t) { VEMOSchedTaskSetTypeWeekly(t); };
    auto once = [](VEMO_SCHED_TASK *t) { VEMOSchedTaskSetTypeOnce(t); };
    auto monthly = [](VEMO_SCHED_TASK *t) { VEMOSchedTaskSetTypeMonthly(t); };
    // The rows are saved in this order into an empty store, so row n gets id n. Every 3 hours from
    // 8 until 20 gives 8,11,14,17,20; with a last hour of 6, below the run hour, only 8 is left.
    // The week text "0100010" has its ones at places 1 and 5 counted from Sunday as 0, hence
    // "1,5".
    const Kind kinds[] = {
        {weekly, 23, 45, 0, 0, 0, 0, "0100010", 1},  // id 1
        {daily, 8, 0, 3, 20, 0, 0, "1111111", 1},    // id 2
        {daily, 8, 0, 3, 6, 0, 0, "1111111", 1},     // id 3
        {daily, 3, 5, 0, 0, 0, 0, "1111111", 1},     // id 4
        {once, 8, 30, 0, 0, 1, 6, "1111111", 1},     // id 5
        {monthly, 0, 0, 0, 0, 15, 0, "1111111", 1},  // id 6
        {daily, 1, 1, 0, 0, 0, 0, "1111111", 0},     // id 7, disabled
    };
    for (const Kind &k : kinds) {
        Task task;
        k.setType(task.t);
        VEMOSchedTaskSetRunHour(task.t, k.hour);
        VEMOSchedTaskSetRunMin(task.t, k.min);
        VEMOSchedTaskSetRepeatHour(task.t, k.repeat);
        VEMOSchedTaskSetLastWorkHour(task.t, k.last);
        VEMOSchedTaskSetStartDay(task.t, k.day);
        VEMOSchedTaskSetStartMonth(task.t, k.month);
        VEMOSchedTaskSetWeek(task.t, k.week);
        VEMOSchedTaskSetEnabled(task.t, k.enabled);
        VEMOSchedTaskSetCmd(task.t, "echo 'a b'\n");
        ASSERT_EQ(VEMOSchedTaskSave(task.t), 0);
    }
    // There is no line for id 7, which is disabled. The task that runs once names day and month
    // only, as a crontab line has no field for the year.
    const std::string lines =
        "45\t23\t*\t*\t1,5\troot\t/usr/vemo/bin/vemoschedtask --run id=1\n"
        "0\t8,11,14,17,20\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=2\n"
        "0\t8\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=3\n"
        "5\t3\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=4\n"
        "30\t8\t1\t6\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=5\n"
        "0\t0\t15\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=6\n";
    // The kept line gets the line end it lacked; otherwise the first task line would be glued to
    // it.
    EXPECT_EQ(ReadFile("/etc/crontab").value_or(""), "SHELL=/bin/sh\n5 4 * * * root /bin/true\n" + lines);
    EXPECT_EQ(ReadFile("/etc/crontab").value_or("").find("/tmp"), std::string::npos);
    EXPECT_TRUE(CrontabAccepts(lines));

    // Both copies are the same root-only file; the command is in Base64.
    std::string work = ReadFile(kWork).value_or("");
    EXPECT_EQ(work, ReadFile(kStore).value_or("x"));
    // Encoding keeps the line break at the end of the command from splitting the entry in the
    // store.
    EXPECT_NE(work.find("cmd=\"ZWNobyAnYSBiJwo=\"\n"), std::string::npos) << work;
    struct stat st;
    ASSERT_EQ(stat(kStore, &st), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);

    // A deleted task loses its line; an unknown id changes nothing.
    EXPECT_EQ(vemoschedule_delete(4), 1);
    EXPECT_EQ(TaskLines().find("id=4\n"), std::string::npos);
    // Taken after the delete that did rewrite the file, so the comparison below covers only the
    // delete of the unknown id. The same inode rules out a replaced file, the same modification
    // time a write in place.
    ASSERT_EQ(stat("/etc/crontab", &st), 0);
    EXPECT_EQ(vemoschedule_delete(40), 0);
    struct stat after;
    ASSERT_EQ(stat("/etc/crontab", &after), 0);
    EXPECT_EQ(after.st_ino, st.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
}

TEST(SchedBackend, TasksWithoutAValidCrontabLineAreRefusedAndStoredOnesSkipped)
{
    ASSERT_TRUE(SandboxReady());
    EmptySystem();
    struct Bad {
        const char *what;
        void (*apply)(VEMO_SCHED_TASK *);
    };
    // Each entry spoils a single value of a task that would otherwise be accepted, so a refusal
    // can be put down to that value. The numbers are set directly in the struct, so the save
    // itself has to catch them.
    const Bad bads[] = {
        {"minute 75", [](VEMO_SCHED_TASK *t) { t->runMin = 75; }},
        {"hour 24", [](VEMO_SCHED_TASK *t) { t->runHour = 24; }},
        {"repeat 24", [](VEMO_SCHED_TASK *t) { t->repeatHour = 24; }},
        {"last 24",
         [](VEMO_SCHED_TASK *t) {
             // A repeat is set too, so that the last hour has a series of runs to bound.
             t->repeatHour = 2;
             t->lastWorkHour = 24;
         }},
        {"day 0",
         [](VEMO_SCHED_TASK *t) {
             VEMOSchedTaskSetTypeMonthly(t);
             t->startDay = 0;
         }},
        {"month 13",
         [](VEMO_SCHED_TASK *t) {
             VEMOSchedTaskSetTypeYearly(t);
             // A valid day leaves the month as the only fault.
             t->startDay = 1;
             t->startMonth = 13;
         }},
        {"no weekday",
         [](VEMO_SCHED_TASK *t) {
             VEMOSchedTaskSetTypeWeekly(t);
             VEMOSchedTaskSetWeek(t, "0000000");
         }},
    };
    for (const Bad &bad : bads) {
        Task task;
        bad.apply(task.t);
        EXPECT_EQ(VEMOSchedTaskSave(task.t), -1) << bad.what;
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00) << bad.what;
        // The refusal comes before anything is written, so the store stays missing and every entry
        // starts from the same state.
        EXPECT_FALSE(Exists(kWork)) << bad.what;
    }

    // A stored task out of range (written by something else) gets no line.
    WriteFile(kStore,
              "[3]\nid=3\nname=bad\nrun hour=0\nrun min=75\napp=\napp name=\naction=\n"
              "cmd=\nstate=enabled\ntype=daily\n",
              0600);
    SyslogCapture log;
    Task task;
    // A bad neighbour in the store does not make this save fail; it is only left out of the
    // crontab and named in the log.
    ASSERT_EQ(VEMOSchedTaskSave(task.t), 0);
    EXPECT_EQ(task.t->id, 1);
    EXPECT_EQ(TaskLines(), "0\t0\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=1\n");
    EXPECT_TRUE(log.Contains("Task [3]")) << log.Joined();
}

TEST(SchedBackend, AMissingWorkingCopyIsSeededFromThePersistentOne)
{
    ASSERT_TRUE(SandboxReady());
    EmptySystem();
    StoreTask(1);
    StoreTask(2);
    unlink(kWork);
    Task task;
    // Only the persistent copy is left at this point, so the 3 shows that it was read as early as
    // allocation.
    EXPECT_STREQ(task.t->szName, "Task 3");
    ASSERT_EQ(VEMOSchedTaskSave(task.t), 0);
    EXPECT_EQ(task.t->id, 3);
    for (const char *copy : {kWork, kStore}) {
        std::string text = ReadFile(copy).value_or("");
        for (const char *section : {"[1]", "[2]", "[3]"})
            EXPECT_NE(text.find(section), std::string::npos) << copy << " " << section;
    }

    // A working copy others can write does not count either.
    WriteFile(kWork, "", 0666);
    // The umask may take away bits of the mode given when a file is created; chmod sets them for
    // certain.
    ASSERT_EQ(chmod(kWork, 0666), 0);
    long next = 0;
    ASSERT_EQ(vemoschedule_next_id(&next), 0);
    // Had the empty working copy been used, the answer would be 1; 4 comes from the three tasks of
    // the persistent copy.
    EXPECT_EQ(next, 4);
}

TEST(SchedBackend, StoredTextsReadBackByteForByte)
{
    ASSERT_TRUE(SandboxReady());
    EmptySystem();
    // The reader trims blanks and one pair of surrounding quotes: every text
    // the writer stores must come back as it went in.
    const char *texts[] = {
        "\"#smart:smart_desc_quick_sel#\"",
        "\"",
        "a\"",
        "\"\"",
        " leading and trailing blanks \t",
        "\"quoted\" and more",
        "plain",
    };
    for (const char *text : texts) {
        Task task;
        VEMOSchedTaskSetName(task.t, text);
        VEMOSchedTaskSetAction(task.t, text);
        VEMOSchedTaskSetAppArgs(task.t, text);
        ASSERT_EQ(VEMOSchedTaskSave(task.t), 0) << text;
        // The first round reads the working copy just written, the second one a copy seeded from
        // the persistent store.
        for (bool fromStore : {false, true}) {
            // Also when the working copy is seeded again from the store.
            if (fromStore) unlink(kWork);
            // Starts with a made-up name of its own, so a load that failed to fill it in would
            // show.
            Task back;
            ASSERT_EQ(VEMOSchedTaskLoad(task.t->id, back.t), 0) << text;
            EXPECT_STREQ(back.t->szName, text);
            EXPECT_STREQ(back.t->szAction, text);
            EXPECT_STREQ(back.t->szAppArgs, text);
        }
    }
}

TEST(SchedBackend, SyncSignalsCrondThroughItsPidFile)
{
    ASSERT_TRUE(SandboxReady());
    EmptySystem();
    unlink("/var/run/crond.pid");
    EXPECT_EQ(vemoschedule_sync(), 0);  // no pid file: no error

    MakeDirs("/var/run");
    FakeProcess crond("crond");
    crond.WritePidFile("/var/run/crond.pid");
    EXPECT_EQ(vemoschedule_sync(), 0);
    int status = 0;
    // Collects the ended child and its status; without this there would be nothing to check below.
    ASSERT_EQ(waitpid(crond.Pid(), &status, 0), crond.Pid());
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

TEST(SchedBackend, RunGivesTheOutcomeOfTheCommand)
{
    ASSERT_TRUE(SandboxReady());
    struct Row {
        const char *cmd;
        size_t cb;
        int status;
        const char *comment;
    };
    // A non-zero exit gives 7 with the exit code as text, death by a signal 6 with the signal
    // number, and success 3 with an empty text. In the second row $$ is the shell itself, so the
    // shell dies by the signal. A size of 2 leaves room for one character and the closing zero, so
    // 17 is cut to "1".
    const Row rows[] = {
        {"exit 2", 16, 7, "2"},
        {"kill -9 $$", 16, 6, "9"},
        {"true", 16, 3, ""},
        {"exit 17", 2, 7, "1"},
    };
    for (const Row &row : rows) {
        Task task;
        VEMOSchedTaskSetCmd(task.t, row.cmd);
        int status = -5;
        // Neither this text nor the status -5 is expected in any row, so values left unwritten
        // would be noticed, also where the comment should be empty.
        char comment[16] = "zz";
        ASSERT_EQ(vemoschedule_run(task.t, &status, comment, row.cb), 0) << row.cmd;
        EXPECT_EQ(status, row.status) << row.cmd;
        EXPECT_STREQ(comment, row.comment) << row.cmd;
    }
    int status = 0;
    char comment[4];
    Task task;
    // With a size of 0 not even the closing zero would fit, so the call is refused.
    EXPECT_EQ(vemoschedule_run(task.t, &status, comment, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}
