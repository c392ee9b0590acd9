// vemoschedule_create: stores a new task under the next free id.
#include <stdio.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Validates the task, takes the next free id, stores the task under it and then rewrites the
// crontab from the store. On success the caller's task carries its new id.
extern "C" int vemoschedule_create(VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    return vemo::Guarded(-1, [&]() -> int {
        if (!vemo::SchedTaskCronValid(pTask)) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        long id = 0;
        if (vemoschedule_next_id(&id) < 0) return -1;
        // Done before the section is written, so that the stored copy has the name too. A name the
        // caller chose is kept.
        if (pTask->szName[0] == '\0') snprintf(pTask->szName, sizeof pTask->szName, "Task %ld", id);
        pTask->id = static_cast<int32_t>(id);
        if (vemoschedule_set_section(id, pTask) < 0) {
            VEMO_LOG("set task failed. [%ld] " VEMO_ERR_FMT, id, VEMO_ERR_ARGS);
            return -1;
        }
        // A failure here returns -1 although the section is already stored.
        if (vemoschedule_sync() < 0) {
            VEMO_LOG("sync crontab failed. " VEMO_ERR_FMT, VEMO_ERR_ARGS);
            return -1;
        }
        return 0;
    });
}
