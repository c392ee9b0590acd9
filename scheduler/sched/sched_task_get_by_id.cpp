// VEMOSchedTaskGetByID: the stored task of an id, from whichever back end has it.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int VEMOSchedTaskGetByID(int32_t id, VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    if (VEMOSchedBackendInit() < 0) {
        VEMO_LOG_ERRSTATE("Init backend failed. ");
        return -1;
    }
    vemo::SchedBackendTable &t = vemo::SchedBackends();
    for (int row = 0; row < t.count; row++) {
        const VEMO_SCHED_BACKEND &b = t.rows[row];
        if ((b.is_own_id && !b.is_own_id(id)) || !b.get_by_id) continue;
        const int found = b.get_by_id(id, pTask);
        if (found < 0) {
            VEMO_LOG_ERRSTATE("Failed to get_by_id for backend [%d] id:[%ld] ", row, (long)id);
            return -1;
        }
        if (found == 1) return 0;
    }
    VEMO_LOG("No %s backend is found for task [%ld] ", "get_by_id", (long)id);
    VEMO_SET_ERR(VLIBERR_NOT_FOUND);
    return -1;
}
VEMO_GUARD_END(-1)
