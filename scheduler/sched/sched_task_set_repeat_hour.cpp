// VEMOSchedTaskSetRepeatHour: sets the hours between the runs of a day.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetRepeatHour(VEMO_SCHED_TASK *pTask, uint32_t value)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->repeatHour = value;
    return 0;
}
