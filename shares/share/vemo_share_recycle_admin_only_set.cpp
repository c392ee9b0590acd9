// VEMOShareRecycleAdminOnlySet: whether only administrators see a share's
// recycle bin.
#include <strings.h>

#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"

// Compares the wanted bit with the stored one and calls VEMOShareSet only when they differ;
// "home", in any letter case, returns 0 with nothing stored.
extern "C" int VEMOShareRecycleAdminOnlySet(const char *szShare, int blAdminOnly)
try {
    if (!VEMO_ARG_OK(NULL != szShare, 0)) return -1;
    if (strcasecmp(szShare, "home") == 0) return 0;
    VEMOSHARE *pShare = nullptr;
    if (VEMOShareGet(szShare, &pShare) != 0) {
        VEMOShareFree(pShare);
        return -1;
    }
    // Exactly 1 turns the bit on; any other value, such as 2, counts as off.
    const bool want = blAdminOnly == 1;
    const bool have = (pShare->status & VEMO_SHARE_STATUS_RECYCLE_BIN_ADMIN) != 0;
    int ret = 0;
    if (want != have) {
        pShare->status ^= VEMO_SHARE_STATUS_RECYCLE_BIN_ADMIN;
        ret = VEMOShareSet(szShare, pShare, nullptr) == 0 ? 0 : -1;
    }
    VEMOShareFree(pShare);
    return ret;
}
VEMO_GUARD_END(-1)
