// VEMOSchedTaskListFree: releases every task of a list and empties its head.
#include <stdlib.h>

#include "vemo_sched.h"

extern "C" void VEMOSchedTaskListFree(VEMO_SCHED_TASK **ppTaskList)
{
    if (!ppTaskList) return;
    VEMO_SCHED_TASK *task = *ppTaskList;
    while (task) {
        VEMO_SCHED_TASK *next = task->next;
        free(task);
        task = next;
    }
    *ppTaskList = NULL;
}
