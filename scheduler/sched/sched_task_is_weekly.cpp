// VEMOSchedTaskIsWeekly: whether the task is a weekly one.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskIsWeekly(int *pVal, const VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pVal, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pTask, 0)) return -1;
    *pVal = VEMO_SCHED_TYPE_WEEKLY == pTask->type ? 1 : 0;
    return 0;
}
