// The task store shared by several processes: creates at once, working
// copies found damaged, writers killed at any point, and a local user's
// file at the working copy's name.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "plant.h"
#include "testkit.h"
#include "vemo_crontab.h"
#include "vemo_sched.h"
#include "vemo_sched_backend.h"
#include "vlibc_error.h"
#include "vlibc_lock.h"

using namespace vemo::test;

namespace {

constexpr const char *kWork = "/tmp/scheduled_tasks";
constexpr const char *kStore = "/usr/vemo/etc/scheduled_tasks";
constexpr const char *kPending = "/usr/vemo/etc/scheduled_tasks.pending";

void EmptySystem(const std::string &crontab = "SHELL=/bin/sh\n")
{
    MakeDirs("/usr/vemo/etc");
    unlink(kWork);
    unlink(kStore);
    unlink(kPending);
    WriteFile("/etc/crontab", crontab);
}

struct Task {
    VEMO_SCHED_TASK *t = VEMOSchedTaskAlloc();
    ~Task() { VEMOSchedTaskFree(t); }
};

// Allocates and saves a task whose app args carry `tag`: its id, or -1.
long Create(const std::string &tag)
{
    Task task;
    if (!task.t) return -1;
    VEMOSchedTaskSetAppArgs(task.t, tag.c_str());
    if (VEMOSchedTaskSave(task.t) != 0) return -1;
    return task.t->id;
}

// The stored tasks: their tag by id (an id twice is there twice).
std::multimap<long, std::string> Stored()
{
    std::multimap<long, std::string> out;
    VEMO_SCHED_TASK *list = nullptr;
    if (vemoschedule_list(&list, nullptr) < 0) return {{-1, "list failed"}};
    for (const VEMO_SCHED_TASK *t = list; t; t = t->next) out.emplace(t->id, t->szAppArgs);
    VEMOSchedTaskListFree(&list);
    return out;
}

// The task ids of the task lines of /etc/crontab.
std::multiset<long> CrontabIds()
{
    std::multiset<long> ids;
    const std::string marker = VEMO_SCHED_TASK_RUNNER " --run id=";
    for (const std::string &line : FileLines("/etc/crontab")) {
        const size_t at = line.find(marker);
        if (at != std::string::npos) ids.insert(std::stol(line.substr(at + marker.size())));
    }
    return ids;
}

// Runs `fn(i)` in n forked processes started together, each with no lock of
// its parent; true when every one of them ended with 0.
bool InProcesses(int n, const std::function<int(int)> &fn)
{
    return InProcessesAtOnce(n, [&](int i) {
        VLIBCFileLockCloseAll();
        return fn(i);
    });
}

// The store's temporaries left in its two folders.
std::vector<std::string> Debris()
{
    std::vector<std::string> out;
    for (const auto &[folder, base] :
         {std::pair<std::string, std::string>{"/tmp", "scheduled_tasks."}, {"/usr/vemo/etc", "scheduled_tasks."}})
        for (const std::string &name : ListDir(folder))
            if (name.rfind(base, 0) == 0) out.push_back(folder + "/" + name);
    return out;
}

// Both copies the same, a task line for every stored (enabled) task and
// for nothing else, no pending mark and no temporaries.
void ExpectConsistent(const std::string &when)
{
    SCOPED_TRACE(when);
    const std::optional<std::string> store = ReadFile(kStore), work = ReadFile(kWork);
    EXPECT_EQ(work, store);
    std::multiset<long> ids;
    for (const auto &[id, tag] : Stored()) ids.insert(id);
    EXPECT_EQ(CrontabIds(), ids);
    EXPECT_FALSE(Exists(kPending));
    EXPECT_EQ(Debris(), std::vector<std::string>{});
}

}  // namespace

TEST(SchedStoreSharing, ConcurrentCreatesKeepEveryTaskUnderItsOwnId)
{
    ASSERT_TRUE(SandboxReady());
    EmptySystem();
    constexpr int kProcs = 8, kEach = 50;
    ASSERT_TRUE(InProcesses(kProcs, [](int p) {
        for (int i = 0; i < kEach; i++)
            if (Create("p" + std::to_string(p) + "-" + std::to_string(i)) < 0) return 1;
        return 0;
    }));
    const std::multimap<long, std::string> stored = Stored();
    std::set<std::string> tags;
    std::set<long> ids;
    for (const auto &[id, tag] : stored) {
        ids.insert(id);
        tags.insert(tag);
    }
    EXPECT_EQ(stored.size(), static_cast<size_t>(kProcs * kEach));
    EXPECT_EQ(ids.size(), static_cast<size_t>(kProcs * kEach));   // no id twice
    EXPECT_EQ(tags.size(), static_cast<size_t>(kProcs * kEach));  // no task lost
    if (!ids.empty()) {
        EXPECT_EQ(*ids.begin(), 1);
        EXPECT_EQ(*ids.rbegin(), kProcs * kEach);
    }
    ExpectConsistent("after the creates");

    // Each default name follows the id its task got.
    VEMO_SCHED_TASK *list = nullptr;
    ASSERT_GT(vemoschedule_list(&list, nullptr), 0);
    for (const VEMO_SCHED_TASK *t = list; t; t = t->next) EXPECT_EQ(t->szName, "Task " + std::to_string(t->id));
    VEMOSchedTaskListFree(&list);
}

TEST(SchedStoreSharing, AWorkingCopyThatIsNotAWholeStoreIsTakenFromThePersistentOne)
{
    ASSERT_TRUE(SandboxReady());
    struct Damage {
        const char *what;
        std::function<std::string(const std::string &)> cut;
    };
    const Damage damages[] = {
        {"empty", [](const std::string &) { return std::string(); }},
        {"cut at a line end", [](const std::string &s) { return s.substr(0, s.find('\n', s.find("[3]")) + 1); }},
        {"cut in a line", [](const std::string &s) { return s.substr(0, s.find("[4]") + 20); }},
    };
    for (const Damage &damage : damages) {
        for (bool writeNext : {false, true}) {
            SCOPED_TRACE(std::string(damage.what) + (writeNext ? ", then a save" : ", then a listing"));
            EmptySystem();
            for (int i = 1; i <= 5; i++) ASSERT_EQ(Create("kept-" + std::to_string(i)), i);
            const std::string whole = ReadFile(kStore).value_or("");
            WriteFile(kWork, damage.cut(whole), 0600);
            SyslogCapture log;
            if (writeNext) {
                ASSERT_EQ(Create("new"), 6);
            }
            std::set<std::string> tags;
            for (const auto &[id, tag] : Stored()) tags.insert(tag);
            EXPECT_EQ(tags.size(), writeNext ? 6u : 5u);
            for (int i = 1; i <= 5; i++) EXPECT_EQ(tags.count("kept-" + std::to_string(i)), 1u) << i;
            EXPECT_TRUE(log.Contains(kWork)) << log.Joined();
            // The persistent copy lost nothing and the working copy is whole.
            const std::string store = ReadFile(kStore).value_or("");
            EXPECT_EQ(store.compare(0, whole.size(), whole), 0);
            EXPECT_EQ(ReadFile(kWork).value_or(""), store);
            EXPECT_EQ(CrontabIds().size(), writeNext ? 6u : 5u);
        }
    }
}

TEST(SchedStoreSharing, AKilledSaveIsFinishedByTheNextReaderOrWriter)
{
    ASSERT_TRUE(SandboxReady());
    EmptySystem();
    for (int i = 0; i < 3; i++) ASSERT_GT(Create("base"), 0);
    // How long a save takes here, to spread the kills over it.
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    const long probe = Create("probe");
    clock_gettime(CLOCK_MONOTONIC, &t1);
    ASSERT_GT(probe, 0);
    const long saveMicros = (t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000;
    std::mt19937 random(12345);
    std::uniform_int_distribution<long> at(0, saveMicros * 3 / 2 + 1);

    // At least 60 rounds, and more while fewer than 11 were cut short: on a
    // loaded machine a save can take longer than the one timed above.
    int cutShort = 0;
    for (int round = 0; round < 60 || (cutShort <= 10 && round < 600); round++) {
        const std::string tag = "round-" + std::to_string(round);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            // A new task, an edit or a delete, each a whole change of the store.
            Task task;
            if (write(ready[1], "x", 1) != 1) _exit(2);
            if (round % 3 == 0) _exit(VEMOSchedTaskSave(task.t) == 0 ? 0 : 1);
            std::multimap<long, std::string> stored = Stored();
            if (stored.empty()) _exit(0);
            const long id = stored.begin()->first;
            if (round % 3 == 1) {
                if (VEMOSchedTaskLoad(id, task.t) != 0) _exit(1);
                VEMOSchedTaskSetAppArgs(task.t, tag.c_str());
                _exit(VEMOSchedTaskSave(task.t) == 0 ? 0 : 1);
            }
            _exit(vemoschedule_delete(id) >= 0 ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        usleep(static_cast<useconds_t>(at(random)));
        kill(pid, SIGKILL);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        if (WIFSIGNALED(st)) cutShort++;
        else ASSERT_EQ(WEXITSTATUS(st), 0) << round;

        // The next operation: a listing, or a create of its own.
        if (round % 2 == 0) {
            Stored();
        } else {
            ASSERT_GT(Create(tag), 0) << round;
        }
        ExpectConsistent("round " + std::to_string(round));
        if (HasFailure()) break;
    }
    EXPECT_GT(cutShort, 10);
}

TEST(SchedStoreSharing, AUsersFileAtTheWorkingCopysNameNeverReachesTheStore)
{
    ASSERT_TRUE(SandboxReady());
    const std::string planted =
        "[77]\nid=\"77\"\nname=\"mine\"\nrun hour=\"0\"\nrun min=\"0\"\napp=\"\"\napp name=\"\"\naction=\"\"\n"
        "cmd=\"dG91Y2ggL3RtcC9vd25lZA==\"\nstate=\"enabled\"\ntype=\"daily\"\n";
    // Whatever is at the name before the first save: no part of it is
    // read, root never blocks, and the victim stays as it was.
    for (const Plant &plant : Plants()) {
        for (bool withStore : {false, true}) {
            SCOPED_TRACE(std::string(plant.what) + (withStore ? ", with a persistent copy" : ""));
            EmptySystem();
            if (withStore) {
                ASSERT_EQ(Create("root's"), 1);
                unlink(kWork);
            }
            WriteFile("/tmp/victim", "victim\n", 0600);
            ASSERT_TRUE(plant.make(kWork, "/tmp/victim", planted));
            const int st = RunInChildWithin(10, [] { return Create("next") > 0 ? 0 : 1; });
            ASSERT_NE(st, kChildTimedOut);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
            EXPECT_EQ(ReadFile("/tmp/victim"), std::optional<std::string>("victim\n"));
            EXPECT_FALSE(Exists(DanglingTarget(kWork)));
            EXPECT_EQ(ReadFile(kStore).value_or("").find("[77]"), std::string::npos);
            const std::multiset<long> ids = withStore ? std::multiset<long>{1L, 2L} : std::multiset<long>{1L};
            EXPECT_EQ(CrontabIds(), ids);
            struct stat sb;
            ASSERT_EQ(lstat(kWork, &sb), 0);
            EXPECT_TRUE(S_ISREG(sb.st_mode));
            EXPECT_EQ(sb.st_uid, 0u);
            EXPECT_EQ(sb.st_nlink, 1u);
        }
    }

    // The same file raced in, again and again, while no task was ever
    // saved: root and the user on one core.
    cpu_set_t now, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
        if (!CPU_ISSET(cpu, &now)) continue;
        CPU_SET(cpu, &one);
        break;
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EmptySystem();
    WriteFile("/tmp/racer.txt", planted, 0644);
    ASSERT_EQ(chown("/tmp/racer.txt", kOtherUid, kOtherGid), 0);
    {
        UserLoop racer(kOtherUid, kOtherGid, [] {
            if (link("/tmp/racer.txt", "/tmp/racer.new") == 0 && rename("/tmp/racer.new", kWork) != 0)
                unlink("/tmp/racer.new");
        });
        ASSERT_TRUE(racer.Ready());
        struct timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        int saves = 0;
        do {
            unlink(kStore);
            unlink(kWork);
            ASSERT_EQ(Create("root's"), 1);
            saves++;
            const std::string store = ReadFile(kStore).value_or("");
            ASSERT_EQ(store.find("[77]"), std::string::npos) << "after " << saves << " saves";
            ASSERT_EQ(CrontabIds(), std::multiset<long>{1L}) << "after " << saves << " saves";
            clock_gettime(CLOCK_MONOTONIC, &now);
        } while (now.tv_sec - start.tv_sec < 4);
    }
}
