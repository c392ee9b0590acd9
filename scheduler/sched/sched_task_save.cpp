// VEMOSchedTaskSave: creates a new task or edits a stored one.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSave(VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    if (pTask->id == -1) {
        if (VEMOSchedTaskCreate(pTask) < 0) {
            VEMO_LOG_ERRSTATE("Add task failed. ");
            return -1;
        }
    } else if (VEMOSchedTaskEdit(pTask) < 0) {
        VEMO_LOG_ERRSTATE("Set task failed. [%ld] ", (long)pTask->id);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
