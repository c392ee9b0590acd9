// vemoautopower_run: runs an auto power task now. A power-off task runs the
// power-off feasibility check; a power-on task has nothing to run.
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int vemoautopower_run(const VEMO_SCHED_TASK *pTask, int *pStatusCode, char *szComment, size_t cbComment)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != pStatusCode, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szComment, 0)) return -1;
    if (!VEMO_ARG_OK(0 < cbComment, 0)) return -1;
    szComment[0] = '\0';
    if (strcmp(pTask->szAppArgs, "poweroff") != 0) {
        *pStatusCode = VEMO_SCHED_RUN_STATUS_DONE;
        return 0;
    }
    return vemo::SchedRunShell(VEMO_POWEROFF_CHECK, pStatusCode, szComment, cbComment);
}
VEMO_GUARD_END(-1)
