// VEMOSchedTaskListSort: sorts a task list by a key of the parameter table.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_sched.h"
#include "vemo_sched_parm.h"

extern "C" int VEMOSchedTaskListSort(VEMO_SCHED_TASK **pTaskList, const char *szKey, int order)
{
    if (!VEMO_ARG_OK(((void *)0) != pTaskList, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != szKey, 0)) return -1;
    if (!*pTaskList) return 0;
    for (int row = 0; row < VEMO_SCHED_PARM_COUNT; row++) {
        if (strcmp(vemo::parm_table[row].key, szKey) == 0) return VEMOSchedTaskListSortByIndex(pTaskList, row, order);
    }
    return -1;  // not a key of the table
}
