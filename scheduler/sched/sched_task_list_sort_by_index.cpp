// VEMOSchedTaskListSortByIndex: sorts a task list by a row number of the
// parameter table; tasks that compare equal keep their order ascending.
#include <stdlib.h>

#include <algorithm>

#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedTaskListSortByIndex(VEMO_SCHED_TASK **pTaskList, int row, int order)
{
    if (!VEMO_ARG_OK(((void *)0) != pTaskList, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != *pTaskList, 0)) return -1;
    if (!VEMO_ARG_OK(0 <= row && row < VEMO_SCHED_PARM_COUNT, row)) return -1;

    int n = 0;
    for (VEMO_SCHED_TASK *task = *pTaskList; task; task = task->next) n++;
    VEMO_SCHED_TASK **tasks = static_cast<VEMO_SCHED_TASK **>(calloc(n, sizeof *tasks));
    if (!tasks) {
        VEMO_LOG("calloc [%d] failed. %m", n);
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    int i = 0;
    for (VEMO_SCHED_TASK *task = *pTaskList; task; task = task->next) tasks[i++] = task;

    // Stable: tasks that compare equal keep their list order.
    std::stable_sort(tasks, tasks + n, [row](const VEMO_SCHED_TASK *a, const VEMO_SCHED_TASK *b) {
        return VEMOSchedTaskCompare(a, b, row) < 0;
    });

    if (order == 1) {
        for (int j = 0; j < n; j++) tasks[j]->next = j + 1 < n ? tasks[j + 1] : nullptr;
        *pTaskList = tasks[0];
    } else {
        for (int j = 0; j < n; j++) tasks[j]->next = j > 0 ? tasks[j - 1] : nullptr;
        *pTaskList = tasks[n - 1];
    }
    free(tasks);
    return 0;
}
