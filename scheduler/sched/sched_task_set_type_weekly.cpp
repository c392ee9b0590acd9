// VEMOSchedTaskSetTypeWeekly: makes the task a weekly one.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetTypeWeekly(VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->type = VEMO_SCHED_TYPE_WEEKLY;
    return 0;
}
