// vemoschedule_edit: stores a task under its id.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Refuses a task whose cron fields are invalid before touching anything, then writes its section
// and rewrites the crontab under one exclusive hold.
extern "C" int vemoschedule_edit(VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    if (!vemo::SchedTaskCronValid(vemo::SchedCronOf(pTask))) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::SchedStoreHold hold(true);
    if (!hold.held()) return -1;
    // An id without a section gets one added, so editing an unknown id stores it as a new task.
    if (vemoschedule_set_section(pTask->id, pTask) < 0) {
        VEMO_LOG_ERRSTATE("set task failed. [%ld] ", (long)pTask->id);
        return -1;
    }
    if (vemoschedule_sync() < 0) {
        VEMO_LOG_ERRSTATE("sync crontab failed. ");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
