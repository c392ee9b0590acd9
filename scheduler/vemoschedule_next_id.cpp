// vemoschedule_next_id: the lowest free task id.
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// The id is computed from the entries just read, and *pID is written after that read succeeds, so
// a failure leaves it unchanged.
extern "C" int vemoschedule_next_id(long *pID)
{
    if (!VEMO_ARG_OK(((void *)0) != pID, 0)) return -1;
    return vemo::Guarded(-1, [&]() -> int {
        std::vector<vemo::SchedStoreEntry> entries;
        if (vemo::SchedStoreEntries(entries) < 0) return -1;
        *pID = vemo::SchedNextFreeId(entries);
        return 0;
    });
}
