// VEMOSchedTaskGetStartYear: the year of the first run.
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskGetStartYear(uint32_t *pVal, const VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pVal, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pTask, 0)) return -1;
    *pVal = pTask->startYear;
    return 0;
}
