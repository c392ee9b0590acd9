// vemoautopower_delete: removes the auto power time of an id.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int vemoautopower_delete(long id)
try {
    const int set = vemoautopower_set_psched(id, nullptr);
    if (set < 0) {
        VEMO_LOG_ERRSTATE("set task failed. [%ld] ", id);
        return -1;
    }
    if (set == 0) return 0;
    if (vemoautopower_sync() < 0) {
        VEMO_LOG_ERRSTATE("sync power hw failed. ");
        return -1;
    }
    return 1;
}
VEMO_GUARD_END(-1)
