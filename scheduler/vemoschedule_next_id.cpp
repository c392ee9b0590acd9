// vemoschedule_next_id: the lowest free task id.
#include <algorithm>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int vemoschedule_next_id(long *pID)
{
    if (!VEMO_ARG_OK(((void *)0) != pID, 0)) return -1;
    return vemo::Guarded(-1, [&]() -> int {
        VEMO_SCHED_TASK *list = nullptr;
        if (vemoschedule_list(&list, nullptr) < 0) return -1;
        std::vector<long> ids;
        for (const VEMO_SCHED_TASK *t = list; t; t = t->next) ids.push_back(t->id);
        VEMOSchedTaskListFree(&list);
        std::sort(ids.begin(), ids.end());
        if (ids.empty() || ids.front() > 1) {
            *pID = 1;
            return 0;
        }
        for (size_t k = 1; k < ids.size(); k++) {
            if (ids[k] - ids[k - 1] > 1) {
                *pID = ids[k - 1] + 1;
                return 0;
            }
        }
        *pID = ids.back() + 1;
        return 0;
    });
}
