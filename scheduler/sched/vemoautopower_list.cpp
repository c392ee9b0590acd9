// vemoautopower_list: the auto power entries as tasks, appended to a list.
#include <stdlib.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Reads the power-on list and then the power-off list, and turns each entry into a heap task:
// back-end defaults first, then the encoded id, then the entry's own fields. Tasks that pass the
// filter gather on a private chain, which joins the caller's list only once both lists are read.
// The result is the number of tasks added, or -1 with the caller's list unchanged.
extern "C" int vemoautopower_list(VEMO_SCHED_TASK **ppTaskList, VEMO_SCHED_TASK_FILTER filter)
{
    if (!VEMO_ARG_OK(((void *)0) != ppTaskList, 0)) return -1;
    // Kept outside the lambda so that the free at the end also reaches tasks gathered before an
    // error return.
    VEMO_SCHED_TASK *chain = nullptr;
    const int ret = vemo::Guarded(-1, VEMO_HERE, [&]() -> int {
        int count = 0;
        for (int power_off = 0; power_off <= 1; power_off++) {
            AUTO_POWER_SCHED_ENTRY entries[VEMO_AUTO_POWER_MAX];
            const int n = VEMOAutoPowerConfGet(power_off, VEMO_AUTO_POWER_MAX, entries);
            if (n < 0) {
                VEMO_LOG_ERRSTATE("Get auto poweron conf failed. ");
                return -1;
            }
            for (int i = 0; i < n; i++) {
                auto *task = static_cast<VEMO_SCHED_TASK *>(calloc(1, sizeof(VEMO_SCHED_TASK)));
                if (!task) {
                    VEMO_LOG("malloc VEMO_SCHED_TASK failed.");
                    VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                    return -1;
                }
                if (vemoautopower_get_default(task) < 0) {
                    VEMO_LOG_ERRSTATE("Get default failed. ");
                    free(task);
                    return -1;
                }
                const std::string name =
                    std::string("Power") + (power_off ? "Off" : "On") + " task " + std::to_string(i);
                VEMOSchedTaskSetName(task, name.c_str());
                // The id is built from the entry's values, not its position, so two equal entries
                // in one list get the same id.
                task->id = static_cast<int32_t>(vemoautopower_get_from_psched(&entries[i], power_off));
                if (vemoautopower_task_from_psched(task, &entries[i], power_off) < 0) {
                    VEMO_LOG("Get task from Power schedule failed. ");
                    free(task);
                    return -1;
                }
                // The filter runs on the fully filled task. A null filter keeps everything.
                if (filter && !filter(task)) {
                    free(task);
                    continue;
                }
                // Adding at the head reverses the order: the last power-off entry comes first and
                // the first power-on entry last.
                task->next = chain;
                chain = task;
                count++;
            }
        }
        if (count > 0) {
            VEMO_SCHED_TASK **tail = ppTaskList;
            while (*tail) tail = &(*tail)->next;
            *tail = chain;
            // The caller's list owns the tasks now; without this reset the free below would
            // release them under the caller.
            chain = nullptr;
        }
        return count;
    });
    VEMOSchedTaskListFree(&chain);
    return ret;
}
