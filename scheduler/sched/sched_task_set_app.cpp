// VEMOSchedTaskSetApp: sets the id of the owning application, cut to the field.
#include <stdio.h>

#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetApp(VEMO_SCHED_TASK *pTask, const char *szVal)
{
    if (!VEMO_ARG_OK(((void *)0) != szVal, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pTask, 0)) return -1;
    snprintf(pTask->szApp, sizeof pTask->szApp, "%s", szVal);
    return 0;
}
