// vemoschedule_next_id: the lowest free task id.
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int vemoschedule_next_id(long *pID)
try {
    if (!VEMO_ARG_OK(((void *)0) != pID, 0)) return -1;
    std::vector<vemo::SchedStoreEntry> entries;
    // Asked for to name a new task: the create that follows takes this
    // listing when the store is unchanged.
    if (vemo::SchedStoreEntries(entries, true) < 0) return -1;
    *pID = vemo::SchedNextFreeId(entries);
    vemo::SchedNoteHandedOutId(*pID);
    return 0;
}
VEMO_GUARD_END(-1)
