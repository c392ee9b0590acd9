// VEMOSchedTaskFree: releases one task record.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskFree(VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    free(pTask);
    return 0;
}
