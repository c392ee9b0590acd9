// VEMOSchedTaskPluginInit: prepares a "task_scheduler" plug-in event.
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskPluginInit(VEMO_SCHED_PLUGIN_EVENT *pEvent, const char *szEvent, VEMO_SCHED_TASK *pOldTask,
                                       VEMO_SCHED_TASK *pNewTask)
try {
    if (!pEvent || !szEvent || (!pOldTask && !pNewTask)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG("Bad parameters");
        if (pEvent) pEvent->handle.initialised = 0;
        return -1;
    }
    memset(pEvent, 0, sizeof *pEvent);
    pEvent->result = 0;
    pEvent->pOldTask = pOldTask;
    pEvent->pNewTask = pNewTask;
    if (plugin_init("task_scheduler", szEvent, &pEvent->handle) < 0) {
        VEMO_LOG_ERRSTATE("Fail to do plugin init");
        pEvent->handle.initialised = 0;
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
