// VEMOSchedTaskSetCanRunAppSameTime: sets whether the task may run while its application runs (only 1 means yes).
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetCanRunAppSameTime(VEMO_SCHED_TASK *pTask, int value)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->canRunAppSameTime = 1 == value ? 1 : 0;
    return 0;
}
