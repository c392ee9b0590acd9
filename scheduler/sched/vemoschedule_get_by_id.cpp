// vemoschedule_get_by_id: the stored task of an id.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"
#include "vlibc_file.h"

// Loads the store under a shared hold, picks out the id's section as key and value pairs and
// builds the task from them, ending with its next trigger time. Returns 1 when found, 0 when the
// store or the section is missing, and -1 on failure.
extern "C" int vemoschedule_get_by_id(long id, VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    SzHash *hash = VLIBCSzHashAlloc(0);
    if (!hash) return -1;
    // Set before the lookup, so a return of 0 leaves the task marked as not existing.
    pTask->state = VEMO_SCHED_STATE_NOT_EXISTED;
    pTask->backend = VEMO_SCHED_BACKEND_SCHEDULE;
    const std::string section = std::to_string(id);
    int ret = 0;
    int pairs = 0;
    std::string text;
    bool present = false;
    vemo::SchedStoreHold hold(false);
    if (!hold.held() || vemo::SchedStoreLoad(text, &present) < 0) {
        ret = -1;
    } else if (!present) {
        ret = 0;
    } else if ((pairs = vemo::SchedStoreSection(text, section, &hash)) < 0) {
        VEMO_LOG_ERRSTATE("Get section [%s] from [%s] failed. ", section.c_str(), VEMO_SCHED_WORK_PATH);
        ret = -1;
    } else if (pairs == 0) {
        ret = 0;
    } else if (VEMOSchedTaskFromHash(pTask, hash) < 0) {
        VEMO_LOG_ERRSTATE("Init task from hash failed. ");
        ret = -1;
    } else if (VEMOSchedTaskNextTriggerSet(pTask) < 0) {
        VEMO_LOG_ERRSTATE("Failed to obtain next trigger time. id:[%ld]. ", id);
        ret = -1;
    } else {
        ret = 1;
    }
    // The branches above set ret instead of returning, so that the hash is freed here on each of
    // them.
    VLIBCSzHashFree(hash);
    return ret;
}
VEMO_GUARD_END(-1)
