// The defaults of a back end's new task, through the stored-form reader.
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

namespace vemo {

int SchedApplyDefaults(VEMO_SCHED_TASK *pTask, const char *szName, const char *szAppName)
{
    SzHash *hash = VLIBCSzHashAlloc(0);
    if (!hash) {
        VEMO_LOG_ERRSTATE("Alloc hash failed. ");
        return -1;
    }
    const char *pairs[][2] = {
        {"id", "-1"},         {"name", szName},     {"run hour", "0"}, {"run min", "0"},        {"start year", "0"},
        {"start month", "0"}, {"start day", "0"},   {"app", ""},       {"app name", szAppName}, {"action", ""},
        {"cmd", ""},          {"state", "enabled"}, {"type", "daily"},
    };
    int ret = 0;
    for (const auto &p : pairs) {
        if (VLIBCSzHashSetValue(&hash, p[0], p[1]) < 0) ret = -1;
    }
    // The empty command decodes to itself, so the stored-form reader
    // applies the defaults exactly.
    if (ret == 0 && VEMOSchedTaskFromHash(pTask, hash) < 0) ret = -1;
    VLIBCSzHashFree(hash);
    return ret;
}

}  // namespace vemo
