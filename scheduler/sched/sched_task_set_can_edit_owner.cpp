// VEMOSchedTaskSetCanEditOwner: sets whether a user may change the owner (only 1 means yes).
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskSetCanEditOwner(VEMO_SCHED_TASK *pTask, int value)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->canEditOwner = 1 == value ? 1 : 0;
    return 0;
}
