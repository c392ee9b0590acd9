// VEMOSchedTaskGetCanRunTaskSameTime: whether the task may run while it is already running (only 1 means yes).
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskGetCanRunTaskSameTime(int *pVal, const VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pVal, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pTask, 0)) return -1;
    *pVal = 1 == pTask->canRunTaskSameTime ? 1 : 0;
    return 0;
}
