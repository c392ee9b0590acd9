// VEMOShareGet: one share by name, in any case.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_read.h"

// Looks the share up through VEMOShareDBGet on the handle that WithShareDbRead supplies, turning
// every non-zero result of the lookup into -1.
extern "C" int VEMOShareGet(const char *szName, VEMOSHARE **ppShare)
try {
    if (!VEMO_ARG_OK(NULL != szName && NULL != ppShare, 0)) return -1;
    return vemo::WithShareDbRead(
        [&](VEMO_SHARE_DB *pShareDb) { return VEMOShareDBGet(pShareDb, szName, ppShare) == 0 ? 0 : -1; }, VEMO_HERE);
}
VEMO_GUARD_END(-1)
