// VEMOSchedTaskSetStartMonth: sets the month of the first run.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetStartMonth(VEMO_SCHED_TASK *pTask, uint32_t value)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->startMonth = value;
    return 0;
}
