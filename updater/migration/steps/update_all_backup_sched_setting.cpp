// UpdateAllBackupSchedSetting: points the scheduled task of every backup task
// at the command the backup programs of this build expect.
#include <stdlib.h>

#include <memory>
#include <initializer_list>
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/backup_sched.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vemo_sched.h"
#include "vlibc_file.h"

namespace {

using namespace vemo::migrate;

// Walks the sections of each backup configuration file, follows the stored schedule_id to its
// scheduled task, and gives that task the command from BackupCommand plus permission to run
// alongside others. Sections without a usable id or command are passed over. A failure ends the
// work on that kind only: the entry point logs it, goes on with the next kind and returns 0.
struct TaskFree {
    void operator()(VEMO_SCHED_TASK *p) const { VEMOSchedTaskFree(p); }
};

int UpdateBackupSchedSetting(const BackupKind &kind)
{
    ListHolder list(1024);
    if (!list.p) {
        VEMO_LOG("Out of memory.");
        return -1;
    }
    // No sections, or a failed listing, counts as nothing to do for this kind.
    if (VLIBCFileEnumSection(kind.szFile, &list.p) <= 0) return 0;
    std::unique_ptr<VEMO_SCHED_TASK, TaskFree> task;
    for (int i = 0; i < list.p->nItem; i++) {
        const char *szSection = VLIBCSzListGet(list.p, i);
        char szId[1024] = {};
        if (VLIBCFileGetSectionValue(kind.szFile, szSection, "schedule_id", szId, sizeof szId) < 0) continue;
        char *end = nullptr;
        long id = strtol(szId, &end, 10);
        // The upper bound keeps the later cast to int32_t exact. Text without leading digits, such
        // as "abc", leaves end at szId and is skipped, and so is "-1".
        if (end == szId || id <= 0 || id > INT32_MAX) continue;
        std::string cmd;
        if (!BackupCommand(kind, szSection, cmd)) continue;
        // A fresh task for each section, so no fields carry over from the one before; reset also
        // frees the previous task.
        task.reset(VEMOSchedTaskAlloc());
        if (!task) {
            VEMO_LOG("Failed to malloc task");
            return -1;
        }
        // Returning here leaves the remaining sections of this file unvisited, while tasks saved
        // earlier in the loop stay changed.
        if (VEMOSchedTaskLoad(static_cast<int32_t>(id), task.get()) < 0) {
            VEMO_LOG("Failed to load schedule.");
            return -1;
        }
        // A task set by an earlier run is not saved again: a save moves the
        // task lines behind the crontab's other lines.
        char szCmd[VEMO_SCHED_CMD_SIZE] = {};
        int app = 0, same = 0;
        // All three values must be read and match. A getter that fails makes the condition false,
        // so the task is set and saved again.
        if (VEMOSchedTaskGetCmd(szCmd, sizeof szCmd, task.get()) == 0 && cmd == szCmd &&
            VEMOSchedTaskGetCanRunAppSameTime(&app, task.get()) == 0 && app == 1 &&
            VEMOSchedTaskGetCanRunTaskSameTime(&same, task.get()) == 0 && same == 1)
            continue;
        VEMOSchedTaskSetCmd(task.get(), cmd.c_str());
        VEMOSchedTaskSetCanRunAppSameTime(task.get(), 1);
        VEMOSchedTaskSetCanRunTaskSameTime(task.get(), 1);
        // A failed save is only logged, and the next section still gets its turn.
        if (VEMOSchedTaskSave(task.get()) < 0) VEMO_LOG_ERRSTATE("Save task failed. ");
    }
    return 0;
}

}  // namespace

extern "C" int UpdateAllBackupSchedSetting(void)
try {
    const struct {
        int kind;
        const char *szFailed;
    } kinds[] = {
        {kBackupLocal, "local backup."},
        {kBackupNet, "network backup."},
        {kBackupS3, "s3 backup"},
        {kBackupLocalLun, "lun backup"},
    };
    for (const auto &k : kinds)
        if (UpdateBackupSchedSetting(*BackupKindOf(k.kind)) < 0)
            VEMO_LOG("UpdateBackupSchedSetting() failed, %s", k.szFailed);
    return 0;
}
VEMO_GUARD_END(0)
