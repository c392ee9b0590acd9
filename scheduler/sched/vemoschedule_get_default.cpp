// vemoschedule_get_default: the schedule back end's defaults.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Applies the common defaults with a name built from the next free id.
extern "C" int vemoschedule_get_default(VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    long id = 0;
    if (vemoschedule_next_id(&id) < 0) {
        VEMO_LOG_ERRSTATE("Get next id failed. ");
        return -1;
    }
    // The create in scheduler/sched looks for exactly this "Task 5" form when the id has changed
    // since, so keep both alike.
    const std::string name = "Task " + std::to_string(id);
    return vemo::SchedApplyDefaults(pTask, name.c_str(), "");
}
VEMO_GUARD_END(-1)
