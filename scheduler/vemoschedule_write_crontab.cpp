// vemoschedule_write_crontab: /etc/crontab with one line per enabled task
// after its other lines, then crond is told to read it again.
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "network/vemo_cronline.h"
#include "private/vemo_guarded.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_crontab.h"
#include "vemo_sched_backend.h"
#include "vlibc_proc.h"

extern "C" int vemoschedule_write_crontab(const vemo::SchedCronTask *pTasks, size_t count)
try {
    vemo::LockBits lock(0, FILE_LOCK2_CRONTAB, FILE_LOCK_EXCLUSIVE, vemo::cron::kCrontabLockSeconds);
    if (!lock.held()) return -1;
    vemo::RewriteOptions opt;
    opt.read_error = VLIBERR_WRITE;
    const int ret = vemo::RewriteFile(
        VEMO_CRONTAB_PATH,
        [&](vemo::RewriteStreams &io) -> int {
            std::string line;
            while (io.ReadLine(line)) {
                // The task lines, and those an older build wrote with
                // the runner in /tmp, are made anew below.
                if (line.find(VEMO_SCHED_TASK_RUNNER) != std::string::npos ||
                    line.find(VEMO_SCHED_TASK_RUNNER_OLD) != std::string::npos)
                    continue;
                if (line.empty() || line.back() != '\n') line += '\n';  // never join a task line to it
                io.Write(line);
            }
            for (size_t i = 0; i < count; i++) {
                const vemo::SchedCronTask &t = pTasks[i];
                if (t.state != VEMO_SCHED_STATE_ENABLED) continue;
                // One bad line makes crond ignore the whole file.
                if (!vemo::SchedTaskCronValid(t)) continue;
                io.Write(vemo::SchedTaskCronLine(t));
            }
            return vemo::REWRITE_COMMIT;
        },
        opt);
    if (ret < 0) return -1;
    lock.Release();
    struct stat st;
    if (vemo::EntryStat(VEMO_CROND_PID_PATH, &st) == 0 && S_ISREG(st.st_mode) &&
        VLIBCProcSignalByPidFile(VEMO_CROND_PID_PATH, SIGHUP) < 0)
        VEMO_LOG("Failed to hup crond.");
    return 0;
}
VEMO_GUARD_END(-1)
