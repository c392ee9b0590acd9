// VEMOSchedTaskSetTypeDaily: makes the task a daily one.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetTypeDaily(VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->type = VEMO_SCHED_TYPE_DAILY;
    return 0;
}
