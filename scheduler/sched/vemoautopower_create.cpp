// vemoautopower_create: adds an auto power time from a task.
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int vemoautopower_create(VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    AUTO_POWER_SCHED_ENTRY entry{};
    if (vemoautopower_task_to_psched(&entry, pTask) < 0) return -1;
    int power_off;
    if (strcmp(pTask->szAppArgs, "poweron") == 0) {
        power_off = 0;
    } else if (strcmp(pTask->szAppArgs, "poweroff") == 0) {
        power_off = 1;
    } else {
        VEMO_LOG("Invalid app args for power [%s]", pTask->szAppArgs);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const long id = vemoautopower_get_from_psched(&entry, power_off);
    pTask->id = static_cast<int32_t>(id);
    if (pTask->szName[0] == '\0') VEMOSchedTaskSetName(pTask, "Power task");
    if (vemoautopower_set_psched(id, pTask) < 0) {
        VEMO_LOG_ERRSTATE("set task failed. [%ld] ", id);
        return -1;
    }
    if (vemoautopower_sync() < 0) {
        VEMO_LOG_ERRSTATE("sync power hw failed. ");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
