// vemoschedule_sync: rewrites the task lines of /etc/crontab from the store.
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int vemoschedule_sync(void)
try {
    vemo::SchedStoreHold hold(false);
    if (!hold.held()) return -1;
    std::vector<vemo::SchedStoreEntry> entries;
    if (vemo::SchedStoreEntries(entries) < 0) {
        VEMO_LOG_ERRSTATE("get task list failed. ");
        return -1;
    }
    return vemo::SchedSyncEntries(entries);
}
VEMO_GUARD_END(-1)
