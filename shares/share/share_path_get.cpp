// VEMOSharePathGet: the folder of a named share.
#include <cstdio>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"

// Looks the share up by name, copies its folder into the caller's buffer and frees the record on
// each return after the lookup. A record without a path counts as VLIBERR_NOT_FOUND, and on
// failure the buffer is not written.
extern "C" int VEMOSharePathGet(const char *szName, char *szBuf, int cbBuf)
try {
    if (!VEMO_ARG_OK(NULL != szName && NULL != szBuf && 0 < cbBuf, cbBuf)) return -1;
    VEMOSHARE *pShare = nullptr;
    if (VEMOShareGet(szName, &pShare) < 0) {
        VEMOShareFree(pShare);
        return -1;
    }
    int ret = 0;
    if (!pShare->szPath || !pShare->szPath[0]) {
        VEMO_LOG("Cannot get the path of %s.", szName);
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        ret = -1;
    } else {
        std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", pShare->szPath);
    }
    VEMOShareFree(pShare);
    return ret;
}
VEMO_GUARD_END(-1)
