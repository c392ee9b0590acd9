// VEMOSchedTaskSetTypeMonthly: makes the task a monthly one.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetTypeMonthly(VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->type = VEMO_SCHED_TYPE_MONTHLY;
    return 0;
}
