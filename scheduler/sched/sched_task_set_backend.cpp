// VEMOSchedTaskSetBackend: sets the back end that owns the task.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetBackend(VEMO_SCHED_TASK *pTask, int32_t value)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->backend = value;
    return 0;
}
