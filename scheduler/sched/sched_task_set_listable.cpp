// VEMOSchedTaskSetListable: sets whether the task is shown in task lists (only 1 means yes).
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetListable(VEMO_SCHED_TASK *pTask, int value)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->listable = 1 == value ? 1 : 0;
    return 0;
}
