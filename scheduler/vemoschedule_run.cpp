// vemoschedule_run: runs a task's command now, through the shell.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Runs the command with system(), which blocks until it ends, and sorts the wait status into not
// started, signaled, done or failed. The return value is 0 even when the command fails, so callers
// must look at *pStatusCode. The comment holds the signal number or the non-zero exit code: "exit
// 3" gives failed with "3".
extern "C" int vemoschedule_run(const VEMO_SCHED_TASK *pTask, int *pStatusCode, char *szComment,
                                size_t cbComment)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != pStatusCode, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szComment, 0)) return -1;
    if (!VEMO_ARG_OK(0 < cbComment, 0)) return -1;
    return vemo::Guarded(-1, [&]() -> int {
        // Cleared first, because the not-started and done cases write no comment.
        szComment[0] = '\0';
        const int status = system(pTask->szCmd);
        if (status == -1) {
            *pStatusCode = VEMO_SCHED_RUN_STATUS_NOT_STARTED;
        } else if (WIFSIGNALED(status)) {
            *pStatusCode = VEMO_SCHED_RUN_STATUS_SIGNALED;
            snprintf(szComment, cbComment, "%d", WTERMSIG(status));
        } else if (WEXITSTATUS(status) == 0) {
            *pStatusCode = VEMO_SCHED_RUN_STATUS_DONE;
        } else {
            *pStatusCode = VEMO_SCHED_RUN_STATUS_FAILED;
            snprintf(szComment, cbComment, "%d", WEXITSTATUS(status));
        }
        return 0;
    });
}
