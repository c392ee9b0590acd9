// VEMOSchedTaskSetRunMin: sets the minute of every run.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetRunMin(VEMO_SCHED_TASK *pTask, uint32_t value)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->runMin = value;
    return 0;
}
