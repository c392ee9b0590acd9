// VEMOSchedTaskCompare: the order of two tasks on one row of the parameter table.
#include "private/vemo_log.h"
#include "vemo_sched.h"
#include "vemo_sched_parm.h"

extern "C" int VEMOSchedTaskCompare(const VEMO_SCHED_TASK *pTask1, const VEMO_SCHED_TASK *pTask2, int row)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask1, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pTask2, 0)) return -1;
    if (!VEMO_ARG_OK(0 <= row && row < VEMO_SCHED_PARM_COUNT, row)) return -1;
    const vemo::SchedParm &parm = vemo::parm_table[row];
    return parm.compare(parm.Field(pTask1), parm.Field(pTask2));
}
