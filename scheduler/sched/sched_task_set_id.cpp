// VEMOSchedTaskSetID: sets the id of the task in its back end.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetID(VEMO_SCHED_TASK *pTask, int32_t value)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->id = value;
    return 0;
}
