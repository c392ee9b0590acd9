// Running a task's command through the shell, and its outcome.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include "vemo_sched_backend.h"

namespace vemo {

// Runs the command with system(), waits for it and sorts the outcome into a status code. The
// return value is 0 whatever the outcome. szComment holds the signal number or the non-zero exit
// code, so "exit 3" gives FAILED and "3"; otherwise it is empty.
int SchedRunShell(const char *szCmd, int *pStatusCode, char *szComment, size_t cbComment)
{
    szComment[0] = '\0';
    const int status = system(szCmd);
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
}

}  // namespace vemo
