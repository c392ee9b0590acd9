// VEMOShareRecycleStatusSet: switches a share's recycle bin on or off.
#include <strings.h>

#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vlibc_info.h"

extern "C" int VEMOShareRecycleStatusSet(const char *szShare, int blEnable)
try {
    if (!VEMO_ARG_OK(NULL != szShare, 0)) return -1;
    // The home share is no share record: its switch is a setting.
    if (strcasecmp(szShare, "home") == 0)
        return VLIBCINFOSetKeyValue("enable_homeshare_recyclebin", blEnable == 1 ? "yes" : "no");
    VEMOSHARE *pShare = nullptr;
    int ret = -1;
    if (VEMOShareGet(szShare, &pShare) == 0) {
        if (blEnable == 1) pShare->status |= VEMO_SHARE_STATUS_RECYCLE_BIN;
        else pShare->status &= ~VEMO_SHARE_STATUS_RECYCLE_BIN;
        ret = VEMOShareSet(szShare, pShare, nullptr) == 0 ? 0 : -1;
    }
    VEMOShareFree(pShare);
    return ret;
}
VEMO_GUARD_END(-1)
