// Background dd copies of a disk: their progress files, their progress, and
// which process disk_dd_kill may signal.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "disk_fixtures.h"
#include "testkit.h"
#include "vemo_disk_info.h"

using namespace vemo::test;

namespace {

// A child process running `argv` (argv[0] is the name it runs under).
pid_t Spawn(const std::string &prog, std::vector<std::string> argv)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> args;
        for (auto &a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(prog.c_str(), args.data());
        _exit(127);
    }
    return pid;
}

// A dd that reads the device and blocks there: the device is a FIFO
// without a writer.
pid_t SpawnDdOf(const std::string &dev)
{
    unlink(dev.c_str());
    EXPECT_EQ(mkfifo(dev.c_str(), 0600), 0);
    return Spawn("/bin/dd", {"dd", "if=" + dev, "of=/dev/null", "bs=1M"});
}

bool Reap(pid_t pid, int *sig)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    *sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

void Stop(pid_t pid)
{
    kill(pid, SIGKILL);
    int sig;
    Reap(pid, &sig);
}

pid_t DeadPid()
{
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status;
    waitpid(pid, &status, 0);
    return pid;
}

std::string ProgressFile(const std::string &name, pid_t pid)
{
    return "/tmp/vemodd." + name + "." + std::to_string(pid);
}

}  // namespace

TEST(DiskDd, FindSkipsAndRemovesFinishedCopies)
{
    pid_t live = Spawn("/bin/sleep", {"sleep", "30"});
    pid_t gone = DeadPid();
    // Sorted by name, the finished copy's file comes first.
    std::string goneFile = "/tmp/vemodd.sdb.0" + std::to_string(gone);
    WriteFile(goneFile, "1/2\n");
    WriteFile(ProgressFile("sdb", live), "1048576/4194304\n");
    WriteFile(ProgressFile("sdb1", live), "0/1\n");  // another device

    char file[128] = "";
    int pid = 0;
    ASSERT_EQ(disk_dd_progress_file_find("/dev/sdb", file, sizeof file, &pid), 0);
    EXPECT_EQ(pid, live);
    EXPECT_EQ(std::string(file), ProgressFile("sdb", live));
    EXPECT_FALSE(Exists(goneFile));
    EXPECT_TRUE(Exists(ProgressFile("sdb1", live)));
    char small[12];
    ASSERT_EQ(disk_dd_progress_file_find("sdb", small, sizeof small, nullptr), 0);
    EXPECT_STREQ(small, "/tmp/vemodd");
    ASSERT_EQ(disk_dd_progress_file_find("sdb", nullptr, 0, nullptr), 0);

    unsigned long long done = 0, total = 0;
    ASSERT_EQ(disk_dd_status_get("/dev/sdb", &done, &total), 0);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(total, 4u);
    WriteFile(ProgressFile("sdb", live), "garbage\n");
    EXPECT_EQ(disk_dd_status_get("/dev/sdb", &done, &total), -1);
    EXPECT_EQ(disk_dd_status_get("/dev/sdb", nullptr, &total), -1);

    Stop(live);
    EXPECT_EQ(disk_dd_progress_file_find("/dev/sdb", file, sizeof file, &pid), -1);
    EXPECT_FALSE(Exists(ProgressFile("sdb", live)));
    // No copy at all: no progress, the outputs stay.
    done = total = 77;
    EXPECT_EQ(disk_dd_status_get("/dev/sdb", &done, &total), 0);
    EXPECT_EQ(done, 77u);
    EXPECT_EQ(total, 77u);
}

TEST(DiskDd, KillStopsTheDdOfTheDevice)
{
    pid_t dd = SpawnDdOf("/dev/sdb");
    WriteFile(ProgressFile("sdb", dd), "0/100\n");
    // The dd must be blocked in its open of the FIFO before it is judged.
    for (int i = 0; i < 200; i++) {
        auto cmd = ReadFile("/proc/" + std::to_string(dd) + "/cmdline");
        if (cmd && cmd->find("if=/dev/sdb") != std::string::npos) break;
        usleep(10000);
    }
    ASSERT_EQ(disk_dd_kill("/dev/sdb"), 0);
    int sig = 0;
    ASSERT_TRUE(Reap(dd, &sig));
    EXPECT_EQ(sig, SIGKILL);
    EXPECT_EQ(disk_dd_kill("/dev/sdb"), 0);  // nothing left to stop
    EXPECT_EQ(disk_dd_kill(nullptr), -1);
}

TEST(DiskDd, KillLeavesOtherProcessesAlone)
{
    pid_t other = Spawn("/bin/sleep", {"sleep", "30"});
    pid_t ddOfOther = SpawnDdOf("/dev/sdc");
    usleep(100000);
    struct Case {
        const char *what;
        std::function<void()> plant;
    } cases[] = {
        {"a live process that is no dd", [&] { WriteFile(ProgressFile("sdb", other), "0/1\n"); }},
        {"a dd of another device", [&] { WriteFile(ProgressFile("sdb", ddOfOther), "0/1\n"); }},
        {"a link to a progress file",
         [&] {
             WriteFile("/tmp/real", "0/1\n");
             ASSERT_EQ(symlink("/tmp/real", ProgressFile("sdb", ddOfOther).c_str()), 0);
         }},
        {"a file of another owner",
         [&] {
             WriteFile(ProgressFile("sdb", other), "0/1\n");
             ASSERT_EQ(chown(ProgressFile("sdb", other).c_str(), 1000, 1000), 0);
         }},
        {"no pid at all", [&] { WriteFile("/tmp/vemodd.sdb.-1", "0/1\n"); }},
        {"pid 0", [&] { WriteFile("/tmp/vemodd.sdb.0", "0/1\n"); }},
    };
    for (const Case &c : cases) {
        for (auto &f : ListDir("/tmp"))
            if (f.rfind("vemodd.", 0) == 0) unlink(("/tmp/" + f).c_str());
        c.plant();
        EXPECT_EQ(disk_dd_kill("/dev/sdb"), 0) << c.what;
        EXPECT_EQ(kill(other, 0), 0) << c.what;
        EXPECT_EQ(kill(ddOfOther, 0), 0) << c.what;
    }
    // The planted files do not count as copies of the device either.
    EXPECT_EQ(disk_dd_progress_file_find("/dev/sdb", nullptr, 0, nullptr), -1);
    Stop(other);
    Stop(ddOfOther);
}
