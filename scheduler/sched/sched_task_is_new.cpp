// VEMOSchedTaskIsNew: whether the task is not stored yet (id -1).
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskIsNew(int *pVal, const VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pVal, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pTask, 0)) return -1;
    *pVal = -1 == pTask->id ? 1 : 0;
    return 0;
}
