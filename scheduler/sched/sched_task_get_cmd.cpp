// VEMOSchedTaskGetCmd: the command line the task runs, cut to the buffer.
#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskGetCmd(char *szBuf, size_t cbBuf, const VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != szBuf, 0)) return -1;
    if (!VEMO_ARG_OK(0 < cbBuf, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pTask, 0)) return -1;
    snprintf(szBuf, cbBuf, "%.*s", (int)strnlen(pTask->szCmd, sizeof pTask->szCmd), pTask->szCmd);
    return 0;
}
