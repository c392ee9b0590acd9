// wins_state1set: records one step of a domain join in the join state file.
#include <string.h>

#include "vemo_samba_state.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"

#include "private/vemo_log.h"

namespace {
const char kStateFile[] = "/var/log/winlock.state";
}

extern "C" int wins_state1set(const char *szKey, const char *szValue)
{
    if (!VEMO_ARG_OK(((void *)0) != szKey, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(NULL != szValue, 0)) {
        return -1;
    }
    // The first error of a join stays in "winstate_error" until the next
    // join starts.
    bool newJoin = !strcmp(szKey, "VEMOWinJoin1") && !strcmp(szValue, "start");
    bool record = true;
    if (!newJoin) {
        char error[1024] = "";
        if (VLIBCFileGetKeyValue(kStateFile, "winstate_error", error, sizeof error, 0) > 0 &&
            strncmp(error, "start", 6) != 0 && strncmp(error, "success", 8) != 0)
            record = false;
    }
    SzHash *set = VLIBCSzHashAlloc(1024);
    if (!set) return -1;
    int ret = -1;
    if (VLIBCSzHashSetValue(&set, szKey, szValue) >= 0 &&
        (!record || (VLIBCSzHashSetValue(&set, "winstate_func", szKey) >= 0 &&
                     VLIBCSzHashSetValue(&set, "winstate_error", szValue) >= 0)) &&
        VLIBCFileSetKeys(kStateFile, set, nullptr, nullptr) >= 0)
        ret = 0;
    else VEMO_LOG_ERRSTATE("Failed to record %s in %s", szKey, kStateFile);
    VLIBCSzHashFree(set);
    return ret;
}
