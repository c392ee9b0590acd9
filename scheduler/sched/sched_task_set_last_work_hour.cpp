// VEMOSchedTaskSetLastWorkHour: sets the last hour in which a repeating day runs.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetLastWorkHour(VEMO_SCHED_TASK *pTask, uint32_t value)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->lastWorkHour = value;
    return 0;
}
