// Process execution: the clean, argument-vector and time-limited runs, the
// fork helpers and the process queries.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "testkit.h"
#include "vlibc_error.h"
#include "vlibc_lock.h"
#include "vlibc_proc.h"

using namespace vemo::test;

namespace {

// Seconds on the monotonic clock, so a measured span does not jump when the wall clock is set; 12
// s and 500000000 ns give 12.5.
double Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// A process is gone when it no longer exists or is only a zombie.
bool IsGone(int pid)
{
    // Signal 0 delivers nothing and just tests whether the pid exists. The errno check matters
    // because EPERM also fails the call but means that the process is there.
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    auto stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The process can vanish between the kill and the read, so a missing stat file also means
    // gone.
    if (!stat) return true;
    // The program name stands in parentheses and may hold a ")" of its own, so the last one marks
    // its end: in "12 (a) b) Z 1" the comparison starts at ") Z".
    size_t close = stat->rfind(')');
    return close != std::string::npos && stat->compare(close, 3, ") Z") == 0;
}

// Polls every 20 ms and looks once more after the deadline, so a process that ends during the last
// sleep still counts as gone.
bool GoneWithin(int pid, double seconds)
{
    double end = Now() + seconds;
    while (Now() < end) {
        if (IsGone(pid)) return true;
        usleep(20000);
    }
    return IsGone(pid);
}

// Waits up to 100 times 20 ms, about 2 s, for the file to appear. Gives -1 if it cannot be read;
// atoi stops at the newline that echo wrote.
int ReadPid(const std::string &path)
{
    for (int i = 0; i < 100 && !Exists(path); i++) usleep(20000);
    auto text = ReadFile(path);
    return text ? atoi(text->c_str()) : -1;
}

// A shell snippet that writes what a child sees of its own process into
// /tmp/seen.*: its standard streams, directory, session and descriptors.
const char kReportSelf[] =
    "for fd in 0 1 2; do l=$(readlink /proc/$$/fd/$fd); echo \"$l\" > /tmp/seen.fd$fd; done\n"
    "pwd > /tmp/seen.cwd\n"
    "cut -d' ' -f6 /proc/$$/stat > /tmp/seen.sid; echo $$ > /tmp/seen.pid\n"
    "l=$(ls -l /proc/$$/fd); echo \"$l\" > /tmp/seen.fds\n";

// Settings for a fake tool: env names the variables whose values the tests look up in a recorded
// call, shell is a snippet for it to run, and status is the exit status the tests expect back from
// it.
FakeToolOptions Probe(std::vector<std::string> env, const std::string &shell = "", int status = 0)
{
    FakeToolOptions opt;
    opt.env = std::move(env);
    opt.shell = shell;
    opt.status = status;
    return opt;
}

// Reads one of the files written by kReportSelf without its final newline. An absent file gives
// "<missing>", which makes a failed comparison readable where an empty optional would have thrown.
std::string Seen(const std::string &what)
{
    std::string s = ReadFile("/tmp/seen." + what).value_or("<missing>");
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Judges the files in /tmp/seen.*, so a probe carrying kReportSelf must have finished before this
// is called. A session id equal to the pid marks a session leader, and the "lock_" search looks
// for lock descriptors inherited from the caller.
void ExpectDetachedChild()
{
    for (const char *fd : {"fd0", "fd1", "fd2"}) EXPECT_EQ(Seen(fd), "/dev/null") << fd;
    EXPECT_EQ(Seen("cwd"), "/");
    EXPECT_EQ(Seen("sid"), Seen("pid"));  // leads a session of its own
    EXPECT_EQ(Seen("fds").find("lock_"), std::string::npos) << Seen("fds");
}

}  // namespace

TEST(ProcExec, ExitStatusOfTheChild)
{
    struct Case {
        const char *prog, *a1, *a2;
        int want;
    } cases[] = {
        {"/bin/sh", "-c", "exit 0", 0},           {"/bin/sh", "-c", "exit 1", 1},
        {"/bin/sh", "-c", "exit 200", 200},       {"/no/such/program", nullptr, nullptr, 255},
        {"/etc/hostname", nullptr, nullptr, 255},  // not executable
    };
    for (const Case &c : cases) {
        // a2 is null in some rows, and appending a null pointer to a std::string is undefined,
        // hence the empty text in its place.
        SCOPED_TRACE(std::string(c.prog) + " " + (c.a2 ? c.a2 : ""));
        // A null a1 already ends the argument list, so the same call serves the rows with a script
        // and the rows without arguments.
        EXPECT_EQ(VLIBCProcExec(c.prog, c.a1, c.a2, nullptr), c.want);
    }
    // The error code is state that outlives a call, so it is set to 0 first; what is read
    // afterwards then comes from the call under test.
    VLIBCErrorStateSetCode(0);
    // A shell killed by a signal has no exit status. The result is -1 with an error code, apart
    // from the 255 expected for a program that cannot be started.
    EXPECT_EQ(VLIBCProcExec("/bin/sh", "-c", "kill -9 $$", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_STEP_FAILED);
}

TEST(ProcExec, ChildGetsOnlyPathDevNullRootDirAndNoLocks)
{
    // Held while the probe runs, so that a lock descriptor passed on to the child would show in
    // its list of open descriptors.
    ASSERT_EQ(VLIBCFileLock(FILE_LOCK_SMB | FILE_LOCK_EXCLUSIVE, 0), 0);
    setenv("VEMO_SECRET_MARK", "1", 1);
    setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    FakeTool tool = InstallFakeTool("/usr/local/bin/probe", Probe({"PATH", "VEMO_SECRET_MARK", "HOME"}, kReportSelf));
    // The caller stands in /tmp, so the "/" expected from the probe can only come from a change of
    // directory made for the child.
    ASSERT_EQ(chdir("/tmp"), 0);
    // Four arguments reach the program and the fifth is dropped. The empty string among them
    // checks that a null pointer, not an empty text, ends the list.
    EXPECT_EQ(VLIBCProcExec("/usr/local/bin/probe", "a b", "", "c", "d", "ignored", nullptr), 0);
    auto calls = tool.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"/usr/local/bin/probe", "a b", "", "c", "d"}));
    EXPECT_EQ(calls[0].env["PATH"], std::optional<std::string>("/usr/sbin:/usr/bin:/sbin:/bin"));
    EXPECT_EQ(calls[0].env["VEMO_SECRET_MARK"], std::nullopt);
    EXPECT_EQ(calls[0].env["HOME"], std::nullopt);
    ExpectDetachedChild();

    // Without a PATH the child has no environment at all.
    tool.Clear();
    // PATH is taken away for this one call and put back right after it, before the test goes on.
    unsetenv("PATH");
    EXPECT_EQ(VLIBCProcExec("/usr/local/bin/probe", nullptr), 0);
    setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    calls = tool.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].env["PATH"], std::nullopt);
    VLIBCFileUnlock(FILE_LOCK_SMB);
}

TEST(ProcExec, IgnoredSigchldDoesNotHideTheChildsStatus)
{
    // With either setting the kernel discards the status of an ended child, and a plain waitpid
    // would fail with ECHILD. The results 5, 6 and 7 below show that the three ways of running a
    // program get the status all the same.
    struct Setup {
        const char *what;
        struct sigaction act;
    } setups[2] = {};
    setups[0].what = "SIG_IGN";
    setups[0].act.sa_handler = SIG_IGN;
    setups[1].what = "SA_NOCLDWAIT";
    setups[1].act.sa_handler = SIG_DFL;
    setups[1].act.sa_flags = SA_NOCLDWAIT;
    for (Setup &s : setups) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(sigaction(SIGCHLD, &s.act, nullptr), 0);
        EXPECT_EQ(VLIBCProcExec("/bin/sh", "-c", "exit 5", nullptr), 5);
        EXPECT_EQ(VLIBCProcExec("/no/such/program", nullptr), 255);
        EXPECT_EQ(VLIBCProcTimedExecWithEnv(5, "/bin/sh", "-c", "exit 6", nullptr), 6);
        // The call takes an array of non-const pointers, as execv does; the casts fit the string
        // literals to that type.
        char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>("exit 7"), nullptr};
        EXPECT_EQ(VLIBCProcExecv("/bin/sh", argv, 1), 7);
        // The caller's setting is back afterwards.
        struct sigaction now;
        sigaction(SIGCHLD, nullptr, &now);
        EXPECT_EQ(now.sa_handler, s.act.sa_handler);
        EXPECT_EQ(now.sa_flags & SA_NOCLDWAIT, s.act.sa_flags & SA_NOCLDWAIT);
    }
}

TEST(ProcExecv, WaitAndNoWait)
{
    // This mark must reach the program here, whereas VLIBCProcExec is expected to pass on no
    // variable but PATH.
    setenv("VEMO_KEPT_MARK", "kept", 1);
    FakeTool tool = InstallFakeTool("/usr/local/bin/probe", Probe({"VEMO_KEPT_MARK"}, "", 4));
    char *argv[] = {const_cast<char *>("probe-name"), const_cast<char *>("x y"), nullptr};
    EXPECT_EQ(VLIBCProcExecv("/usr/local/bin/probe", argv, 1), 4);
    auto calls = tool.Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].argv.size(), 2u);  // argv[0] is not visible to the probe
    EXPECT_EQ(calls[0].argv[1], "x y");
    EXPECT_EQ(calls[0].env["VEMO_KEPT_MARK"], std::optional<std::string>("kept"));

    char *missing[] = {const_cast<char *>("missing"), nullptr};
    // A program that cannot be started gives -1 here, not the 255 that VLIBCProcExec gives.
    EXPECT_EQ(VLIBCProcExecv("/no/such/program", missing, 1), -1);

    char *sleeper[] = {const_cast<char *>("sleep"), const_cast<char *>("1"), nullptr};
    double t0 = Now();
    EXPECT_EQ(VLIBCProcExecv("/bin/sleep", sleeper, 0), 0);
    // Half a second is well below the one second that sleep takes, so returning in time shows that
    // the call did not wait.
    EXPECT_LT(Now() - t0, 0.5);
    int st = 0;
    // The result 0 carries no pid, so the test waits for whichever child ends; without this the
    // sleep would remain as a zombie.
    EXPECT_GT(waitpid(-1, &st, 0), 0);  // the caller reaps it
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

TEST(ProcTimedExec, LimitEndsTheChildAndItsChildren)
{
    VLIBCErrorStateSetCode(0);
    // A run ended by the limit returns 0, the same as a successful program, so the error code
    // checked below is what tells the two apart.
    double t0 = Now();
    EXPECT_EQ(VLIBCProcTimedExecWithEnv(2, "/bin/sh", "-c",
                                        "echo $$ > /tmp/child; sleep 30 & echo $! > /tmp/grandchild; "
                                        "wait",
                                        nullptr),
              0);
    double took = Now() - t0;
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_TIMEOUT_KILLED);
    // The lower bound shows that the child got its 2 seconds, with a little room for timer
    // rounding; the upper one that nobody waited for the 30 second sleep.
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 4.0);
    int child = ReadPid("/tmp/child"), grandchild = ReadPid("/tmp/grandchild");
    ASSERT_GT(child, 0);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(GoneWithin(child, 0.1));
    // The grandchild is not the caller's own child and may take a moment to disappear, so it gets
    // 2 s where the child, waited for by the call, gets 0.1 s.
    EXPECT_TRUE(GoneWithin(grandchild, 2.0));
}

TEST(ProcTimedExec, ChildThatIgnoresSigtermIsKilled)
{
    VLIBCErrorStateSetCode(0);
    double t0 = Now();
    // The empty trap makes the shell ignore SIGTERM and the loop starts a new sleep whenever one
    // ends, so a polite request alone would not finish this run.
    EXPECT_EQ(VLIBCProcTimedExecWithEnv(1, "/bin/sh", "-c", "trap '' TERM; while :; do sleep 1; done", nullptr), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_TIMEOUT_KILLED);
    EXPECT_LT(Now() - t0, 3.0);
}

TEST(ProcTimedExec, QuickChildLeavesTheErrorCodeAlone)
{
    struct Case {
        const char *script;
        int want;
    } cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"sleep 0.3; exit 3", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        VLIBCErrorStateSetCode(0);
        double t0 = Now();
        EXPECT_EQ(VLIBCProcTimedExecWithEnv(5, "/bin/sh", "-c", c.script, nullptr), c.want);
        EXPECT_EQ(VLIBCErrorStateCode(), 0);
        // Even the 0.3 s script must be back long before the 5 s limit, which shows that the wait
        // ends with the child and not with the timer.
        EXPECT_LT(Now() - t0, 2.0);
    }
    EXPECT_EQ(VLIBCProcTimedExecWithEnv(5, "/no/such/program", nullptr), 255);
    VLIBCErrorStateSetCode(0);
    // The child ends by a signal of its own making, so the code must be the one for a failed step,
    // not the one for an expired limit.
    EXPECT_EQ(VLIBCProcTimedExecWithEnv(5, "/bin/sh", "-c", "kill -9 $$", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_STEP_FAILED);
}

namespace {
// volatile sig_atomic_t is the type that a signal handler may write and the interrupted code may
// read.
volatile sig_atomic_t g_alarms = 0;
// Counts timer signals; another test installs it for SIGCHLD merely to have an address it can
// recognise later.
void OnAlarm(int) { g_alarms = g_alarms + 1; }
}  // namespace

TEST(ProcTimedExec, OtherSignalsAndOtherChildrenDoNotEndTheWait)
{
    // Another child of the caller that ends during the wait, and a timer
    // signal every 100 ms.
    pid_t other = fork();
    // This child ends after 0.3 s, in the middle of the one second run below, with status 9. The
    // run must neither take that status for its own nor reap the child.
    if (other == 0) {
        usleep(300000);
        _exit(9);
    }
    struct sigaction act = {};
    act.sa_handler = OnAlarm;
    sigaction(SIGALRM, &act, nullptr);
    // The interval and the first expiry are both 100 ms, so a one second run is interrupted about
    // ten times.
    struct itimerval it = {{0, 100000}, {0, 100000}};
    setitimer(ITIMER_REAL, &it, nullptr);

    VLIBCErrorStateSetCode(0);
    double t0 = Now();
    EXPECT_EQ(VLIBCProcTimedExecWithEnv(5, "/bin/sh", "-c", "sleep 1; exit 2", nullptr), 2);
    EXPECT_GE(Now() - t0, 0.9);
    EXPECT_EQ(VLIBCErrorStateCode(), 0);

    t0 = Now();
    // Now the limit has to fire despite the signals. A wait that began its full second anew after
    // each interruption would not get there, as the next signal comes after 0.1 s.
    EXPECT_EQ(VLIBCProcTimedExecWithEnv(1, "/bin/sleep", "30", nullptr), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_TIMEOUT_KILLED);
    EXPECT_GE(Now() - t0, 0.9);
    EXPECT_LT(Now() - t0, 3.0);

    // A zero expiry disarms the timer, so no signal interrupts the waitpid below.
    struct itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    EXPECT_GT(g_alarms, 5);
    // The other child is still the caller's to reap.
    int st = 0;
    EXPECT_EQ(waitpid(other, &st, 0), other);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 9);
}

TEST(ProcTimedExec, KeepsTheEnvironmentAndPassesUpToThirtyArguments)
{
    // Held during the run for the descriptor check in ExpectDetachedChild; a shared lock this
    // time, where the VLIBCProcExec test holds an exclusive one.
    ASSERT_EQ(VLIBCFileLock(FILE_LOCK_SMB | FILE_LOCK_SHARED, 0), 0);
    setenv("VEMO_KEPT_MARK", "kept", 1);
    FakeTool tool = InstallFakeTool("/usr/local/bin/probe", Probe({"VEMO_KEPT_MARK"}, kReportSelf));
    // Passes 32 arguments, of which 30 arrive: with the program itself argv has 31 entries, the
    // last of them "30", and "31" and "32" are cut off.
    EXPECT_EQ(VLIBCProcTimedExecWithEnv(5, "/usr/local/bin/probe", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                        "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23",
                                        "24", "25", "26", "27", "28", "29", "30", "31", "32", nullptr),
              0);
    auto calls = tool.Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].argv.size(), 31u);
    EXPECT_EQ(calls[0].argv[0], "/usr/local/bin/probe");
    EXPECT_EQ(calls[0].argv[30], "30");
    EXPECT_EQ(calls[0].env["VEMO_KEPT_MARK"], std::optional<std::string>("kept"));
    ExpectDetachedChild();
    VLIBCFileUnlock(FILE_LOCK_SMB);
}

TEST(ProcTimedExec, PutsBackTheCallersSigchldAction)
{
    // A handler of the test's own, so the comparison after the run can tell it from both SIG_DFL
    // and SIG_IGN.
    struct sigaction mine = {};
    mine.sa_handler = OnAlarm;
    ASSERT_EQ(sigaction(SIGCHLD, &mine, nullptr), 0);
    EXPECT_EQ(VLIBCProcTimedExecWithEnv(5, "/bin/true", nullptr), 0);
    struct sigaction now;
    sigaction(SIGCHLD, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &OnAlarm);
}

TEST(ProcTimedExec, BadArguments)
{
    SyslogCapture log;
    FakeTool tool = InstallFakeTool("/usr/local/bin/probe");
    VLIBCErrorStateSetCode(0);
    // A limit of 0 seconds is refused and does not mean "no limit"; the empty list of calls below
    // shows that the tool was not started.
    EXPECT_EQ(VLIBCProcTimedExecWithEnv(0, "/usr/local/bin/probe", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCProcTimedExecWithEnv(1, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCProcTimedExecWithEnv(1, "", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_TRUE(tool.Calls().empty());
    // The logged text is the failed condition as written in the source, followed by its value.
    // NULL appears expanded to ((void *)0), and the spelling "Invaild" is part of the match.
    EXPECT_TRUE(log.Contains("Invaild Argument (0 < ulSecTimeout)=[0]"));
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szfProg)=[0]"));
    EXPECT_TRUE(log.Contains("Invaild Argument (0 != *szfProg)=[0]"));
}

TEST(ProcFork, ChildHasItsStreamsOnDevNull)
{
    pid_t pid = VLIBCProcFork();
    if (pid == 0) {
        // The child's output goes to /dev/null, so a failed check here would not be seen; the
        // child reports through its exit status instead.
        char buf[64] = "";
        for (int fd = 0; fd < 3; fd++) {
            std::string link = "/proc/self/fd/" + std::to_string(fd);
            ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
            // readlink does not terminate its result, so the string is built from the returned
            // length.
            if (n < 0 || std::string(buf, n) != "/dev/null") _exit(1);
        }
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

TEST(ProcForkNoWaitChild, DetachesTheWorkerAndReapsOnlyItsOwnChild)
{
    // An unrelated child that ends after 0.5 s. The call has to return sooner and leave it to the
    // test, which collects its status 3 further down.
    pid_t other = fork();
    if (other == 0) {
        usleep(500000);
        _exit(3);
    }
    unlink("/tmp/worker");
    double t0 = Now();
    int r = VLIBCProcForkNoWaitChild();
    // Returns twice: 0 in the detached worker and 1 in the caller. The worker has to leave through
    // _exit, or it would run the rest of the test a second time.
    if (r == 0) {
        char link[64] = "";
        ssize_t n = readlink("/proc/self/fd/1", link, sizeof link - 1);
        std::string text = std::to_string(getppid()) + " " + std::string(link, n > 0 ? n : 0);
        // Written under another name and then renamed, so the polling caller finds either no file
        // or the complete text.
        WriteFile("/tmp/worker.tmp", text);
        rename("/tmp/worker.tmp", "/tmp/worker");
        _exit(0);
    }
    ASSERT_EQ(r, 1);
    EXPECT_LT(Now() - t0, 0.4);  // neither the worker's second nor the other child
    int st = 0;
    EXPECT_EQ(waitpid(other, &st, 0), other);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 3);

    // Up to 150 times 20 ms, about 3 s; nobody can wait for the worker with waitpid, because it is
    // not a child of this process.
    for (int i = 0; i < 150 && !Exists("/tmp/worker"); i++) usleep(20000);
    std::string seen = ReadFile("/tmp/worker").value_or("");
    ASSERT_FALSE(seen.empty());
    // The text starts with the worker's parent pid, and atoi stops at the space after it. A value
    // other than the test's pid shows that the worker was handed to another parent.
    EXPECT_NE(atoi(seen.c_str()), getpid());
    EXPECT_NE(seen.find("/dev/null"), std::string::npos) << seen;
}

TEST(ProcGetByPid, ReadsTheStatusOfAProcess)
{
    ProcInfo *info = nullptr;
    ASSERT_EQ(VLIBCProcGetByPid(getpid(), &info), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->pid, getpid());
    EXPECT_EQ(info->ppid, getppid());
    EXPECT_EQ(info->uid, (int)getuid());
    EXPECT_EQ(info->euid, (int)geteuid());
    EXPECT_EQ(info->gid, (int)getgid());
    EXPECT_EQ(info->egid, (int)getegid());
    // The process reads its own status and is therefore running at that moment.
    EXPECT_EQ(info->state, 'R');
    std::string comm = ReadFile("/proc/self/comm").value();
    comm.pop_back();
    EXPECT_STREQ(info->name, comm.c_str());
    // The record belongs to the caller, who gives it back with this call; null is accepted as
    // well.
    VLIBCProcInfoFree(info);
    VLIBCProcInfoFree(nullptr);
}

TEST(ProcGetByPid, StatusLinesAreFoundByTheirKeys)
{
    // A status file with the lines in other places, as kernels differ; and
    // one without its Gid line.
    pid_t pid = fork();
    // Exists just to own a /proc entry that the test can cover; pause keeps it there until the
    // SIGKILL at the end.
    if (pid == 0) {
        pause();
        _exit(0);
    }
    std::string target = "/proc/" + std::to_string(pid) + "/status";
    WriteFile("/tmp/status.moved",
              "Name:\tlong-name-of-a-daemon\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t77\n"
              "Ngid:\t0\nPid:\t77\nPPid:\t1\nTracerPid:\t0\nUid:\t10\t11\t12\t13\n"
              "Gid:\t20\t21\t22\t23\nFDSize:\t64\n");
    WriteFile("/tmp/status.nogid", "Name:\td\nState:\tS (sleeping)\nPPid:\t1\nUid:\t0\t0\t0\t0\n");
    // The bind mount lays the prepared file over the kernel's status file of this one process. It
    // is taken off again before the second file is mounted.
    ASSERT_EQ(mount("/tmp/status.moved", target.c_str(), nullptr, MS_BIND, nullptr), 0) << strerror(errno);
    ProcInfo *info = nullptr;
    ASSERT_EQ(VLIBCProcGetByPid(pid, &info), 0);
    EXPECT_STREQ(info->name, "long-name-of-a-");  // 15 characters and the NUL
    EXPECT_EQ(info->state, 'S');
    EXPECT_EQ(info->ppid, 1);
    // The Uid and Gid lines list the real, effective, saved and file system id. From "10 11 12 13"
    // the first two are expected, 10 as uid and 11 as euid.
    EXPECT_EQ(info->uid, 10);
    EXPECT_EQ(info->euid, 11);
    EXPECT_EQ(info->gid, 20);
    EXPECT_EQ(info->egid, 21);
    VLIBCProcInfoFree(info);
    umount(target.c_str());

    SyslogCapture log;
    ASSERT_EQ(mount("/tmp/status.nogid", target.c_str(), nullptr, MS_BIND, nullptr), 0);
    info = nullptr;
    VLIBCErrorStateSetCode(0);
    // One missing line fails the whole lookup, and the pointer stays null, so there is no
    // half-filled record to free.
    EXPECT_EQ(VLIBCProcGetByPid(pid, &info), -1);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SYSCALL);
    EXPECT_TRUE(log.Contains("Fail to parse Gid from " + target + "[0x8100 ")) << log.Joined();
    umount(target.c_str());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(ProcGetByPid, BadArgumentsAndMissingProcess)
{
    ProcInfo *info = nullptr;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCProcGetByPid(0, &info), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCProcGetByPid(getpid(), nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    // Reaping frees the /proc entry; as a zombie the process would still have a status file to
    // read.
    waitpid(dead, nullptr, 0);
    EXPECT_EQ(VLIBCProcGetByPid(dead, &info), -1);
    EXPECT_EQ(info, nullptr);
}

TEST(ProcPs, CountsMatchesBeyondTheCapacityAndSkipsGrep)
{
    // The process list is the machine's: a mark of this test process alone.
    const std::string markText = std::to_string(900000000 + getpid());
    // The mark serves two ends: it identifies the processes, and as an argument of sleep it is a
    // number of seconds long enough to outlast the test. The pointer is into markText, which
    // therefore has to stay alive.
    const char *mark = markText.c_str();
    std::vector<pid_t> sleepers;
    // Four processes run the same program with the same argument; the last one merely calls itself
    // "grep" in argv[0].
    for (const char *argv0 : {"sleep", "sleep", "sleep", "grep"}) {
        pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sleep", argv0, mark, nullptr);
            _exit(127);
        }
        sleepers.push_back(pid);
    }
    // Until the children have started their program (slow under an emulator).
    int pids[2] = {-1, -1};
    for (int i = 0; i < 100 && VLIBCPs(mark, pids, 1) < 3; i++) usleep(50000);
    pids[0] = pids[1] = -1;
    // The loop ends as soon as three are counted, which says nothing about the process named grep;
    // this gives it time to start too.
    usleep(100000);
    // The result counts the matches, not the pids stored: with room for one it is still 3, pids[0]
    // holds one of them and pids[1] keeps its -1.
    EXPECT_EQ(VLIBCPs(mark, pids, 1), 3);  // "grep <mark>" is not one
    // The last entry is the process named grep, so the search range stops before it.
    EXPECT_NE(std::find(sleepers.begin(), sleepers.end() - 1, pids[0]), sleepers.end() - 1);
    EXPECT_EQ(pids[1], -1);
    EXPECT_EQ(VLIBCPs(mark, nullptr, 0), 3);
    EXPECT_EQ(VLIBCProcIsProcAlive(mark), 1);
    EXPECT_EQ(VLIBCProcIsRunning(mark), 1);
    for (pid_t p : sleepers) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
    EXPECT_EQ(VLIBCPs(mark, pids, 2), 0);
    EXPECT_EQ(VLIBCProcIsProcAlive(mark), 0);
    EXPECT_EQ(VLIBCProcIsRunning(mark), 0);
}

// Root's lookups by name count root's processes only: another user's
// program under the same command line is not one of them, also when it
// makes itself undumpable (which gives its files in /proc to root).
TEST(ProcPs, AnotherUsersProcessIsNotCounted)
{
    const std::string mark = "mark-" + std::to_string(900000000 + getpid());
    // Runs under another user with the mark in its command line, the plain case; the undumpable
    // process below is the harder one.
    FakeProcess user(mark, kOtherUid);
    ASSERT_GT(user.Pid(), 0);
    // The undumpable one: a Python program that turns it off, the mark among
    // its arguments.
    BackgroundChild hidden([&] {
        if (DropToUser(kOtherUid, kOtherGid) != 0) return 1;
        execl("/usr/bin/python3", "python3", "-c",
              "import ctypes, time; ctypes.CDLL(None).prctl(4, 0, 0, 0, 0); time.sleep(600)", mark.c_str(),
              (char *)nullptr);
        return 127;
    });
    // Until the program runs and its files in /proc have turned root's.
    const std::string folder = "/proc/" + std::to_string(hidden.Pid());
    bool undumpable = false;
    // Waits up to 500 times 10 ms, about 5 s. The command line shows that Python has been started,
    // and owner 0 of the status file that it has turned undumpable.
    for (int i = 0; i < 500 && !undumpable; i++) {
        struct stat st;
        const std::string cmdline = ReadFile(folder + "/cmdline").value_or("");
        undumpable =
            cmdline.find(mark) != std::string::npos && stat((folder + "/status").c_str(), &st) == 0 && st.st_uid == 0;
        if (!undumpable) usleep(10000);
    }
    EXPECT_TRUE(undumpable) << "the Python program did not turn undumpable";
    EXPECT_EQ(VLIBCPs(mark.c_str(), nullptr, 0), 0);
    EXPECT_EQ(VLIBCProcIsRunning(mark.c_str()), 0);
    EXPECT_EQ(VLIBCProcIsProcAlive(mark.c_str()), 0);
    // A process of root's with the same mark is found at once. This shows that the zeros above
    // come from the owner, not from a mark that cannot be matched.
    FakeProcess root(mark);
    int pids[4] = {-1, -1, -1, -1};
    EXPECT_EQ(VLIBCPs(mark.c_str(), pids, 4), 1);
    EXPECT_EQ(pids[0], root.Pid());
    EXPECT_EQ(VLIBCProcIsRunning(mark.c_str()), 1);
}

TEST(ProcIsPidAlive, LiveDeadAndGroupIds)
{
    EXPECT_EQ(VLIBCProcIsPidAlive(getpid()), 1);
    EXPECT_EQ(VLIBCProcIsPidAlive(1), 1);
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    // Until it is reaped, an ended child is a zombie and its pid still answers signal 0.
    waitpid(dead, nullptr, 0);
    EXPECT_EQ(VLIBCProcIsPidAlive(dead), 0);
    EXPECT_EQ(VLIBCProcIsPidAlive(0), 0);   // would be "my process group"
    EXPECT_EQ(VLIBCProcIsPidAlive(-1), 0);  // would be "every process"
}

TEST(ProcModuleIsLoad, ModuleDirectories)
{
    MakeDirs("/sys/module/loaded_mod");
    WriteFile("/sys/module/odd_file", "");
    struct Case {
        const char *name;
        // An absent module is an answer and leaves the error code at 0; -1 is kept for a wrong
        // type of entry and for a bad name.
        int want, code;
    } cases[] = {
        {"loaded_mod", 1, 0},
        {"absent_mod", 0, 0},
        {"odd_file", -1, VLIBERR_WRONG_TYPE},
        {"", -1, VLIBERR_BAD_PARAMETER},
        {nullptr, -1, VLIBERR_BAD_PARAMETER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "NULL");
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCProcModuleIsLoad(c.name), c.want);
        EXPECT_EQ(VLIBCErrorStateCode(), c.code);
    }
}

TEST(ProcPidFile, WriteReadAndSignal)
{
    const char *file = "/var/run/probe.pid";
    ASSERT_EQ(VLIBCProcPidFileWrite(file), 0);
    EXPECT_EQ(ReadFile(file).value(), std::to_string(getpid()) + "\n");
    EXPECT_EQ(VLIBCProcPidFileRead(file), getpid());
    EXPECT_EQ(VLIBCProcIsAliveByPidFile(file), 1);
    EXPECT_EQ(VLIBCProcPidFileWrite("/no/such/dir/x.pid"), -1);

    pid_t victim = fork();
    if (victim == 0) {
        pause();
        _exit(0);
    }
    // Swaps the test's own pid for the victim's, so the signal ends the victim and not the test.
    WriteFile(file, std::to_string(victim) + "\n");
    EXPECT_EQ(VLIBCProcSignalByPidFile(file, SIGTERM), 0);
    int st = 0;
    ASSERT_EQ(waitpid(victim, &st, 0), victim);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM);

    struct Case {
        const char *content;  // NULL: no file
        // read is the expected result of reading the file, code the error left by sending signal 0
        // through it. "4194304000" is beyond the 2147483647 of a 32-bit int and must read as 0,
        // not as a wrapped pid.
        int read, code;
    } cases[] = {
        {nullptr, -1, VLIBERR_OPEN},       {"", 0, VLIBERR_OPEN},        {"abc\n", 0, VLIBERR_OPEN},
        {"4194304000\n", 0, VLIBERR_OPEN}, {"dead", 0, VLIBERR_SYSCALL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content ? c.content : "no file");
        unlink(file);
        int want = c.read;
        // "dead" is a marker and is not written to the file; the pid of the reaped victim takes
        // its place. That number reads well, and the failure comes from sending the signal.
        if (c.content && std::string(c.content) == "dead") {
            WriteFile(file, std::to_string(victim) + "\n");  // reaped above
            want = victim;
        } else if (c.content) {
            WriteFile(file, c.content);
        }
        EXPECT_EQ(VLIBCProcPidFileRead(file), want);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCProcSignalByPidFile(file, 0), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), c.code);
        EXPECT_EQ(VLIBCProcIsAliveByPidFile(file), 0);
    }
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCProcSignalByPidFile(nullptr, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCProcSignalByPidFile(file, -1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(ProcArgEscape, BackslashBeforeEveryCharacter)
{
    struct Case {
        const char *text;
        // The size includes the NUL: "ab" becomes four characters and needs 5. With 4 there is
        // room for one pair, so "\a" is left and the result is -1; with 2 not even a pair fits
        // beside the NUL, which leaves an empty string.
        size_t size;
        int want;
        const char *out;
    } cases[] = {
        {"ab", 5, 0, "\\a\\b"}, {"ab", 4, -1, "\\a"}, {"ab", 2, -1, ""}, {"a'b c", 11, 0, "\\a\\'\\b\\ \\c"},
        {"", 1, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.size));
        char out[32];
        // Filled with a visible letter, so a result without its terminator would not compare
        // equal.
        memset(out, 'X', sizeof out);
        EXPECT_EQ(VLIBCProcArgEscape(c.text, out, c.size), c.want);
        EXPECT_STREQ(out, c.out);
    }
    char out[4];
    // With size 0 there is no room for the NUL either, so even a short text fails.
    EXPECT_EQ(VLIBCProcArgEscape("a", out, 0), -1);
    EXPECT_EQ(VLIBCProcArgEscape(nullptr, out, sizeof out), -1);
}
