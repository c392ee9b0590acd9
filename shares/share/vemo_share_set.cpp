// VEMOShareSet: creates or changes a share, with the "share_set" plug-ins
// around the change and indexing switched to follow it.
#include <cstddef>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share_set_pass.h"

extern "C" int VEMOShareSet(const char *szOldName, const VEMOSHARE *pShare, const VEMO_COPY_OPTION *pOption)
try {
    // The request.
    if (!VEMO_ARG_OK(NULL != pShare, 0)) return -1;
    vemo::ShareSetChange change;
    change.create = !szOldName;
    if (szOldName) change.oldName = szOldName;
    change.pOption = pOption;
    if (!vemo::ShareSetRequest(change, pShare)) return -1;

    // The old share and both volumes.
    if (szOldName) {
        VEMOSHARE *pRaw = nullptr;
        if (VEMOShareGet(szOldName, &pRaw) != 0) {
            VEMOShareFree(pRaw);
            return -1;
        }
        change.pOld.reset(pRaw);
        if (!vemo::ShareSetVolumes(change)) return -1;
    }

    // Indexing and the plug-ins before, the record stored with smb.conf and
    // the settings that follow it, then what follows the change.
    if (vemo::ShareSetBefore(change)) {
        std::vector<vemo::ShareSetChange *> changes{&change};
        vemo::ShareSetStore(changes);
    }
    vemo::ShareSetFinish(change);
    return change.ret;
}
VEMO_GUARD_END(-1)
