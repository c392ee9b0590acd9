// vemoschedule_list: the stored tasks, appended to a list.
#include <stdlib.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Walks the store's sections and builds a task from each usable one, gathering those the filter
// accepts on a private chain. The chain is appended to the caller's list only after the whole read
// succeeds.
extern "C" int vemoschedule_list(VEMO_SCHED_TASK **ppTaskList, VEMO_SCHED_TASK_FILTER filter)
try {
    if (!VEMO_ARG_OK(((void *)0) != ppTaskList, 0)) return -1;
    VEMO_SCHED_TASK *chain = nullptr;
    int count = 0;
    const int read = vemo::SchedStoreRead([&](const std::string &name, const SzHash *pairs) -> int {
        if (!pairs) return 0;
        auto *task = static_cast<VEMO_SCHED_TASK *>(calloc(1, sizeof(VEMO_SCHED_TASK)));
        if (!task) {
            VEMO_LOG("malloc VEMO_SCHED_TASK failed. key:[%s]", name.c_str());
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        // A section that does not make a task is skipped without failing the listing.
        if (!vemo::SchedTaskFromSection(task, pairs) || (filter && !filter(task))) {
            free(task);
            return 0;
        }
        task->backend = VEMO_SCHED_BACKEND_SCHEDULE;
        task->next = chain;
        chain = task;
        count++;
        return 0;
    });
    // A failed read voids the tasks counted so far, which sends the partial chain to the free
    // below.
    if (read < 0) count = -1;
    if (count > 0) {
        VEMO_SCHED_TASK **tail = ppTaskList;
        while (*tail) tail = &(*tail)->next;
        *tail = chain;
    } else {
        VEMOSchedTaskListFree(&chain);
    }
    return count;
}
VEMO_GUARD_END(-1)
