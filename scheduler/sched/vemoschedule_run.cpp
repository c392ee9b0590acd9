// vemoschedule_run: runs a task's command now, through the shell.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Hands the task's stored command to the shell helper, which gets the status and comment buffers
// to fill.
extern "C" int vemoschedule_run(const VEMO_SCHED_TASK *pTask, int *pStatusCode, char *szComment, size_t cbComment)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != pStatusCode, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szComment, 0)) return -1;
    // The comment buffer must have room for at least one byte; a size of 0 is refused before the
    // command starts.
    if (!VEMO_ARG_OK(0 < cbComment, 0)) return -1;
    return vemo::SchedRunShell(pTask->szCmd, pStatusCode, szComment, cbComment);
}
VEMO_GUARD_END(-1)
