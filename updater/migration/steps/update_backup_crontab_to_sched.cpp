// UpdateBackupCrontabToSched: turns the crontab schedule of every backup task
// into a scheduled task and stores its id in the task's section.
#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/backup_sched.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vemo_crontab.h"
#include "vemo_lunbkp.h"
#include "vemo_sched.h"
#include "vlibc_error.h"
#include "vlibc_file.h"

namespace {

using vemo::migrate::BackupKind;

// Moves backup schedules out of the crontab. For each section of the backup files, the entry point
// builds the command, settles whether a LUN backup is local or remote, and calls
// UpdateBackupTaskToSched. That function finds the crontab line by the command, saves an equal
// weekly task, stores the task's id in the section and only then removes the line. A later run
// finds no line and keeps the stored id.
struct TaskFree {
    void operator()(VEMO_SCHED_TASK *p) const { VEMOSchedTaskFree(p); }
};

// Bit 0 of the mask becomes the first character and bit 6 the last. A mask of 62 (binary 0111110)
// gives "0111110", and a mask of 1 gives "1000000".
std::string WeekText(int wdayMask)
{
    std::string week(7, '0');
    for (int i = 0; i < 7; i++)
        if (wdayMask & (1 << i)) week[i] = '1';
    return week;
}

// The stored schedule id of the section; 0 when it has none or it is not
// a positive number.
long StoredScheduleId(const char *szFile, const char *szSection)
{
    char szId[32] = {};
    if (VLIBCFileGetSectionValue(szFile, szSection, "schedule_id", szId, sizeof szId) < 0) return 0;
    char *end = nullptr;
    long id = strtol(szId, &end, 10);
    return end != szId && *end == '\0' && id > 0 ? id : 0;
}

}  // namespace

namespace vemo::migrate {

// szCmd has two uses: it is the key that finds the crontab line, and it becomes the command of the
// new task. It must therefore match the text in the crontab, or the schedule is not found. Returns
// -1 if the task cannot be created or its id cannot be stored; a failure to write dest_type is
// only logged.
int UpdateBackupTaskToSched(const char *szCmd, const char *szFile, const char *szSection, int kind)
{
    VEMOSCHEDULE sched;
    memset(&sched, 0, sizeof sched);
    // Stays -1 when there is neither a crontab line nor a usable stored id.
    long id = -1;
    std::unique_ptr<VEMO_SCHED_TASK, TaskFree> task;
    if (VEMOScheduleGet(szCmd, &sched) == 1) {
        task.reset(VEMOSchedTaskAlloc());
        if (!task) {
            VEMO_LOG_ERRSTATE("Failed to new task. ");
            return -1;
        }
        VEMO_SCHED_TASK *t = task.get();
        // There is no id yet; the real one is read back with VEMOSchedTaskGetID after the save.
        VEMOSchedTaskSetID(t, -1);
        VEMOSchedTaskSetCmd(t, szCmd);
        VEMOSchedTaskSetEnabled(t, 1);
        VEMOSchedTaskSetName(t, szSection);
        VEMOSchedTaskSetAppName(t, "#backup:app_name#");
        // A kind without an entry leaves the application and action unset instead of failing.
        if (const BackupKind *k = BackupKindOf(kind)) {
            VEMOSchedTaskSetApp(t, k->szApp);
            VEMOSchedTaskSetAction(t, k->szAction);
        }
        VEMOSchedTaskSetWeek(t, WeekText(sched.wdayMask).c_str());
        VEMOSchedTaskSetTypeWeekly(t);
        VEMOSchedTaskSetRunHour(t, static_cast<uint32_t>(sched.firstHour));
        VEMOSchedTaskSetRunMin(t, static_cast<uint32_t>(sched.minute));
        // Zero means the line gave no last hour or no hour step, so the task's own defaults for
        // these two stay in force.
        if (sched.lastHour > 0) VEMOSchedTaskSetLastWorkHour(t, static_cast<uint32_t>(sched.lastHour));
        if (sched.hourStep > 0) VEMOSchedTaskSetRepeatHour(t, static_cast<uint32_t>(sched.hourStep));
        VEMOSchedTaskSetCanRunAppSameTime(t, 1);
        VEMOSchedTaskSetCanRunTaskSameTime(t, 1);
        VEMOSchedTaskSetCanRunFromUI(t, 0);
        VEMOSchedTaskSetOwner(t, 0);
        VEMOSchedTaskSetCanEditName(t, 0);
        VEMOSchedTaskSetCanEditOwner(t, 0);
        // Nothing but the task has been touched so far. On failure the crontab line and the
        // section remain as they were, and a later run can try again.
        if (VEMOSchedTaskSave(t) < 0) {
            VEMO_LOG_ERRSTATE("Save task failed. ");
            return -1;
        }
        int32_t newId = -1;
        if (VEMOSchedTaskGetID(&newId, t) < 0) {
            VEMO_LOG_ERRSTATE("Get schedule id failed. ");
            return -1;
        }
        id = newId;
    } else if (StoredScheduleId(szFile, szSection) > 0) {
        // Moved by an earlier run: the crontab line is gone and the section
        // names its task.
        id = StoredScheduleId(szFile, szSection);
    }

    // The id goes into the section before the crontab line goes, so the
    // schedule is never lost.
    char szId[32];
    // For a section with no schedule this writes "-1". StoredScheduleId turns that into 0, so it
    // is never mistaken for a task on the next run.
    snprintf(szId, sizeof szId, "%ld", id);
    if (VLIBCFileSetSectionValue(szFile, szSection, "schedule_id", szId, "\t%s=\"%s\"\n") < 0) {
        VEMO_LOG("VLIBCFileSetSectionValue() failed!! task=[%s], vemoerr=[0x%04X]", szSection, VLIBCErrorStateCode());
        return -1;
    }
    // task is set only if this call found a crontab line, so a repeated run has nothing to remove.
    if (task) VEMOScheduleRemove(szCmd);
    // Only LUN backups carry dest_type: "0" for a local target, "1" for a network one.
    if (kind == kBackupLocalLun || kind == kBackupNetLun) {
        if (VLIBCFileSetSectionValue(szFile, szSection, "dest_type", kind == kBackupLocalLun ? "0" : "1",
                                     "\t%s=\"%s\"\n") < 0)
            VEMO_LOG("VLIBCFileSetSectionValue() failed!! task=[%s], vemoerr=[0x%04X]", szSection,
                     VLIBCErrorStateCode());
    }
    return 0;
}

}  // namespace vemo::migrate

extern "C" int UpdateBackupCrontabToSched(void)
try {
    using namespace vemo::migrate;
    // kBackupNetLun is not listed because LUN backups of both sorts are read through the
    // kBackupLocalLun entry and told apart below.
    for (int kind : {kBackupLocal, kBackupNet, kBackupS3, kBackupLocalLun}) {
        const BackupKind *k = BackupKindOf(kind);
        ListHolder list(1024);
        if (!list.p) return -1;
        if (VLIBCFileEnumSection(k->szFile, &list.p) <= 0) continue;
        for (int i = 0; i < list.p->nItem; i++) {
            const char *szSection = VLIBCSzListGet(list.p, i);
            std::string cmd;
            if (!BackupCommand(*k, szSection, cmd)) continue;
            int taskKind = kind;
            if (kind == kBackupLocalLun) {
                LUNBKP_TASK lun;
                memset(&lun, 0, sizeof lun);
                if (iscsi_lunbkp_taskconfig_get(szSection, &lun) <= 0) {
                    VEMO_LOG("Failed to get task config, task = %s", szSection);
                    continue;
                }
                // Either a server name or an address marks the target as remote. With both empty
                // the task stays local.
                taskKind = lun.bkp_server[0] || lun.bkp_ip[0] ? kBackupNetLun : kBackupLocalLun;
            }
            // The result is not used, so one task that cannot be moved does not hold up the
            // others.
            UpdateBackupTaskToSched(cmd.c_str(), k->szFile, szSection, taskKind);
        }
    }
    return 0;
}
VEMO_GUARD_END(-1)
