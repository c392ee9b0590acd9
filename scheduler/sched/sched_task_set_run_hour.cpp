// VEMOSchedTaskSetRunHour: sets the hour of the first run of a day.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetRunHour(VEMO_SCHED_TASK *pTask, uint32_t value)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->runHour = value;
    return 0;
}
