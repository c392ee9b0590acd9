// VEMOSchedBackendInit: fills the back-end table once per process.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Runs each back end's init function on its own table row, in list order, and marks the table
// ready only when they have all succeeded. Later calls then return 0 at once. A failure resets
// count to 0, so a half-filled table is not searched and the next call starts again from the first
// row.
extern "C" int VEMOSchedBackendInit(void)
try {
    vemo::SchedBackendTable &t = vemo::SchedBackends();
    if (t.initialised) return 0;
    struct Entry {
        int32_t id;
        const char *name;
        const char *initName;
        int (*init)(const char *, VEMO_SCHED_BACKEND *);
    };
    static const Entry entries[] = {
        {VEMO_SCHED_BACKEND_SCHEDULE, "vemoschedule", "vemoschedule_init", vemoschedule_init},
        {VEMO_SCHED_BACKEND_AUTOPOWER, "vemoautopower", "vemoautopower_init", vemoautopower_init},
    };
    for (const Entry &e : entries) {
        if (t.count >= VEMO_SCHED_BACKEND_MAX) {
            VEMO_LOG("Too many backends");
            t.count = 0;
            return -1;
        }
        VEMO_SCHED_BACKEND &row = t.rows[t.count];
        // A retry reuses this row, so functions left by an earlier attempt must go.
        row = VEMO_SCHED_BACKEND{};
        row.id = e.id;
        if (e.init(e.name, &row) < 0) {
            VEMO_LOG("Backend init failed on backends %s.", e.initName);
            t.count = 0;
            return -1;
        }
        t.count++;
    }
    t.initialised = true;
    return 0;
}
VEMO_GUARD_END(-1)
