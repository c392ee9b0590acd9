// VEMOSchedTaskLoad: a back end's defaults (id -1) or a stored task.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskLoad(int32_t id, VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(-1 <= id, id)) return -1;
    if (!VEMO_ARG_OK(NULL != pTask, 0)) return -1;
    if (id == -1) {
        if (VEMOSchedTaskGetDefault(pTask) < 0) {
            VEMO_LOG_ERRSTATE("get default task failed. ");
            return -1;
        }
    } else if (VEMOSchedTaskGetByID(id, pTask) < 0) {
        VEMO_LOG_ERRSTATE("get task failed. [%ld] ", (long)id);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
