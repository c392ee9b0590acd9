// vemoschedule_delete: removes a task from the store.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Removes the id's section and, only if there was one, rewrites the crontab. Returns 1 for a
// removal, 0 for an unknown id and -1 on failure.
extern "C" int vemoschedule_delete(long id)
try {
    // Held across both steps, so that the store and crontab change together.
    vemo::SchedStoreHold hold(true);
    if (!hold.held()) return -1;
    const int removed = vemoschedule_set_section(id, nullptr);
    if (removed < 0) {
        VEMO_LOG_ERRSTATE("set task failed. [%ld] ", id);
        return -1;
    }
    if (removed == 0) return 0;
    if (vemoschedule_sync() < 0) {
        VEMO_LOG_ERRSTATE("sync crontab failed. ");
        return -1;
    }
    return 1;
}
VEMO_GUARD_END(-1)
