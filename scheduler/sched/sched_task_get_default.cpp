// VEMOSchedTaskGetDefault: fills a task with its back end's defaults.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int VEMOSchedTaskGetDefault(VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    if (VEMOSchedBackendInit() < 0) {
        VEMO_LOG_ERRSTATE("Init backend failed. ");
        return -1;
    }
    return vemo::SchedRunSlot(vemo::SchedSlot::GetDefault, pTask, VEMO_HERE);
}
VEMO_GUARD_END(-1)
