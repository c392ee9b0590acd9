// The task store of the schedule back end against a shell loop that writes
// the same crontab and has crontab -n check it: the crontab rewrite from
// a store of 100, 1 000 and 10 000 tasks, and adding the last of them to
// a store of the others (VEMOSchedTaskAlloc and VEMOSchedTaskSave; the peer
// also appends the task's section to the store). Each run is timed and its peak memory
// taken in a process of its own; runs in the sandbox, so the box's paths
// it writes are a throwaway copy.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bench_table.h"
#include "sandbox.h"
#include "sched_bench.h"
#include "vemo_crontab.h"
#include "vemo_sched.h"
#include "vemo_sched_backend.h"
#include "vlibc_error.h"
#include "vlibc_file.h"

namespace {

using bench::ChildRun;
using bench::InChild;

void WriteText(const char *path, const std::string &text, mode_t mode)
{
    FILE *fp = fopen(path, "we");
    if (!fp) return;
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
    chmod(path, mode);
}

std::string Store(size_t n) { return DailyTaskStore(n, "Backup", "/usr/bin/backup"); }

void Install(const std::string &store)
{
    WriteText(VEMO_SCHED_STORE_PATH, store, 0600);
    WriteText(VEMO_SCHED_WORK_PATH, store, 0600);
    WriteText(VEMO_CRONTAB_PATH, "", 0644);
}

// The peer: the crontab lines of tasks 1 to n written by a shell loop,
// checked by crontab -n; with `section`, the new
// task's section is first appended to the store and the working copy
// copied from it.
int Peer(size_t n, bool section)
{
    std::string script;
    if (section) {
        script += "printf '\\n[%d]\\n' " + std::to_string(n) + " >> " VEMO_SCHED_STORE_PATH "\n";
        script +=
            "for k in id name owner state type week 'start year' 'start month' 'start day' 'run hour' "
            "'run min' 'repeat hour' 'last work hour' 'edit dialog' 'edit form' 'simple edit form' "
            "listable 'can edit name' 'can edit owner' 'can run app same time' 'can run task same time' "
            "'can run from ui' 'can delete from ui' 'can edit from ui' app 'app name' 'app args' action "
            "cmd; do printf '%s=\"%s\"\\n' \"$k\" 1; done >> " VEMO_SCHED_STORE_PATH "\n";
        script += "cp " VEMO_SCHED_STORE_PATH " " VEMO_SCHED_WORK_PATH "\n";
    }
    script += "{ i=1; while [ $i -le " + std::to_string(n) +
              " ]; do\n"
              "printf '%d\\t%d\\t*\\t*\\t*\\troot\\t/usr/vemo/bin/vemoschedtask --run id=%d\\n' "
              "$((i % 60)) $((i % 24)) $i; i=$((i + 1)); done; } > /tmp/peer.crontab\n"
              "crontab -n /tmp/peer.crontab >/dev/null 2>&1\n";
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return 1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

int Fail(const char *what)
{
    fprintf(stderr, "%s failed: 0x%04X %s:%d\n", what, VLIBCErrorStateCode(), VLIBCErrorStateFile(),
            VLIBCErrorStateLine());
    return 1;
}

// The median run (by time) of fn over the repeats, the store put back first.
ChildRun Median(int repeats, const std::string &store, const std::function<int()> &fn)
{
    std::vector<ChildRun> all;
    for (int i = 0; i < repeats; ++i) {
        Install(store);
        all.push_back(InChild(fn));
    }
    std::sort(all.begin(), all.end(), [](const ChildRun &a, const ChildRun &b) { return a.seconds < b.seconds; });
    return all[all.size() / 2];
}

void Row(const std::string &name, const ChildRun &ours, const ChildRun &peer)
{
    printf("%-40s %12.3f %12.3f %8.2f %10ld %10ld\n", name.c_str(), ours.seconds * 1e3, peer.seconds * 1e3,
           peer.seconds > 0 ? ours.seconds / peer.seconds : 0.0, ours.peakKiB, peer.peakKiB);
    fflush(stdout);
}

int Cases(int repeats)
{
    mkdir("/usr/vemo", 0755);
    mkdir("/usr/vemo/etc", 0755);
    if (system("getent group crontab >/dev/null || groupadd crontab") != 0) fprintf(stderr, "no crontab group\n");
    mkdir("/var/spool/cron", 0755);
    mkdir("/var/spool/cron/crontabs", 01730);
    unlink(VEMO_CROND_PID_PATH);
    printf("%-40s %12s %12s %8s %10s %10s\n", "task store case (median)", "ours ms", "peer ms", "ratio", "ours KiB",
           "peer KiB");
    for (size_t n : {100, 1000, 10000}) {
        const std::string store = Store(n);
        const std::string count = std::to_string(n);
        ChildRun syncOurs = Median(repeats, store, [] { return vemoschedule_sync() == 0 ? 0 : Fail("sync"); });
        ChildRun syncPeer = Median(repeats, store, [n] { return Peer(n, false); });
        Row("crontab rewrite, " + count + " tasks", syncOurs, syncPeer);
        // The n-th task joins a store of n - 1 (crontab takes no more than
        // 10 000 lines).
        const std::string before = Store(n - 1);
        ChildRun addOurs = Median(repeats, before, [n] {
            VEMO_SCHED_TASK *task = VEMOSchedTaskAlloc();
            if (!task) return Fail("alloc");
            VEMOSchedTaskSetCmd(task, "/usr/bin/backup --job new");
            const int ret = VEMOSchedTaskSave(task);
            const bool right = task->id == static_cast<int32_t>(n);
            VEMOSchedTaskFree(task);
            if (ret != 0) return Fail("save");
            return right ? 0 : Fail("new id");
        });
        ChildRun addPeer = Median(repeats, before, [n] { return Peer(n, true); });
        Row("add the task " + count + " (Alloc+Save)", addOurs, addPeer);
    }
    return 0;
}

}  // namespace

void SchedCases(int repeats)
{
    bench::InSandbox("task store cases", [&] { return Cases(repeats); });
}

std::string DailyTaskStore(size_t n, const char *name, const char *command)
{
    VEMO_SCHED_TASK *task = VEMOSchedTaskAlloc();
    SzHash *hash = VLIBCSzHashAlloc(0);
    char *text = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&text, &size);
    for (size_t i = 1; task && hash && mem && i <= n; i++) {
        VEMOSchedTaskSetID(task, static_cast<int32_t>(i));
        VEMOSchedTaskSetName(task, (std::string(name) + " " + std::to_string(i)).c_str());
        VEMOSchedTaskSetRunHour(task, static_cast<uint32_t>(i % 24));
        VEMOSchedTaskSetRunMin(task, static_cast<uint32_t>(i % 60));
        VEMOSchedTaskSetCmd(task, (std::string(command) + " --job " + std::to_string(i)).c_str());
        VEMOSchedTaskToHash(&hash, task);
        fputs("\n", mem);
        VLIBCSzHash2File(mem, std::to_string(i).c_str(), hash, VEMO_SCHED_PAIR_FORMAT);
    }
    if (mem) fclose(mem);
    std::string out = text ? std::string(text, size) : std::string();
    free(text);
    VLIBCSzHashFree(hash);
    if (task) VEMOSchedTaskFree(task);
    return out;
}
