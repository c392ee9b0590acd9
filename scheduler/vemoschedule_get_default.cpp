// vemoschedule_get_default: the schedule back end's defaults.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Fills a task with default values by writing them as text pairs into a hash and handing that to
// the reader used for stored tasks. The id stays -1 while the name takes the lowest free id: with
// 3 free, the task is named "Task 3" and still has id -1. The hash is freed whether or not the
// reader succeeds.
extern "C" int vemoschedule_get_default(VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    return vemo::Guarded(-1, [&]() -> int {
        SzHash *hash = VLIBCSzHashAlloc(0);
        if (!hash) {
            VEMO_LOG("Alloc hash failed. " VEMO_ERR_FMT, VEMO_ERR_ARGS);
            return -1;
        }
        long id = 0;
        if (vemoschedule_next_id(&id) < 0) {
            VEMO_LOG("Get next id failed. " VEMO_ERR_FMT, VEMO_ERR_ARGS);
            VLIBCSzHashFree(hash);
            return -1;
        }
        const std::string name = "Task " + std::to_string(id);
        const char *pairs[][2] = {
            {"id", "-1"},        {"name", name.c_str()}, {"run hour", "0"},  {"run min", "0"},
            {"start year", "0"}, {"start month", "0"},   {"start day", "0"}, {"app", ""},
            {"app name", ""},    {"action", ""},         {"cmd", ""},        {"state", "enabled"},
            {"type", "daily"},
        };
        int ret = 0;
        for (const auto &p : pairs) {
            // A failed set doesn't end the loop, but ret stays -1, so the reader below is skipped.
            if (VLIBCSzHashSetValue(&hash, p[0], p[1]) < 0) ret = -1;
        }
        // The empty command decodes to itself, so the stored-form reader
        // applies the defaults exactly.
        if (ret == 0 && VEMOSchedTaskFromHash(pTask, hash) < 0) ret = -1;
        VLIBCSzHashFree(hash);
        return ret;
    });
}
