// vemoschedule_list: the stored tasks, appended to a list.
#include <stdlib.h>
#include <unistd.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"
#include "vlibc_file.h"

// Reads each section of the working store into a task, computes its next trigger time, applies the
// filter and appends the kept tasks to the caller's list. The return value is the number added, 0
// when there is no working store, or -1 on failure. A section that can't be read or parsed is
// logged and skipped, while a failed allocation ends the whole call. A null filter keeps every
// task that loads.
extern "C" int vemoschedule_list(VEMO_SCHED_TASK **ppTaskList, VEMO_SCHED_TASK_FILTER filter)
{
    if (!VEMO_ARG_OK(((void *)0) != ppTaskList, 0)) return -1;
    return vemo::Guarded(-1, [&]() -> int {
        if (vemo::SchedStoreSeed() < 0) return -1;
        if (access(VEMO_SCHED_WORK_PATH, F_OK) != 0) return 0;
        SzList *names = VLIBCSzListAlloc(0);
        SzHash *hash = VLIBCSzHashAlloc(0);
        VEMO_SCHED_TASK *chain = nullptr;
        int count = 0;
        // A failed allocation of either container gives n = -1 too, so both cases share the error
        // path and the frees below.
        const int n = names && hash ? VLIBCFileEnumSection(VEMO_SCHED_WORK_PATH, &names) : -1;
        if (n < 0) count = -1;
        for (int i = 0; i < n && count >= 0; i++) {
            const char *name = VLIBCSzListGet(names, i);
            // The hash is reused, so keys of the section before must go, or a task lacking a key
            // would inherit it.
            hash = VLIBCSzHashClear(hash);
            if (VLIBCFileGetSection(VEMO_SCHED_WORK_PATH, name, &hash) < 0) {
                VEMO_LOG("Get section [%s] from [%s] failed. " VEMO_ERR_FMT, name, VEMO_SCHED_WORK_PATH, VEMO_ERR_ARGS);
                continue;
            }
            auto *task = static_cast<VEMO_SCHED_TASK *>(calloc(1, sizeof(VEMO_SCHED_TASK)));
            if (!task) {
                VEMO_LOG("malloc VEMO_SCHED_TASK failed. key:[%s]", name);
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                count = -1;
                break;
            }
            if (VEMOSchedTaskFromHash(task, hash) < 0) {
                VEMO_LOG("Init task from hash failed. " VEMO_ERR_FMT, VEMO_ERR_ARGS);
                free(task);
                continue;
            }
            if (VEMOSchedTaskNextTriggerSet(task) < 0) {
                VEMO_LOG("Failed to obtain next trigger time. id:[%ld]. " VEMO_ERR_FMT, (long)task->id, VEMO_ERR_ARGS);
                free(task);
                continue;
            }
            if (filter && !filter(task)) {
                free(task);
                continue;
            }
            task->backend = VEMO_SCHED_BACKEND_SCHEDULE;
            // Prepending reverses the store's order: sections 1, 2, 3 give the chain 3, 2, 1.
            task->next = chain;
            chain = task;
            count++;
        }
        VLIBCSzListFree(names);
        VLIBCSzHashFree(hash);
        // The caller's list is first touched here, so a failure halfway leaves it as it was.
        if (count > 0) {
            VEMO_SCHED_TASK **tail = ppTaskList;
            while (*tail) tail = &(*tail)->next;
            *tail = chain;
        } else {
            VEMOSchedTaskListFree(&chain);
        }
        return count;
    });
}
