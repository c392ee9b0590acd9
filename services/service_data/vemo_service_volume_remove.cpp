// VEMOServiceVolumeRemove: removes a service's data.
#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_netservice.h"
#include "vemo_service_data.h"
#include "vemo_share.h"
#include "network/vemo_svcdata.h"
#include "vlibc_error.h"
#include "vlibc_mresult.h"

// Removes a service's data in one of two ways, chosen by its kind. A shared-folder service has its
// whole share deleted by name, after which the file services are reloaded; for the other kinds the
// folder at szLinkTarget is opened as a DataFolder and removed. A link target whose folder state
// is not 1 counts as nothing to remove and returns 0.
extern "C" int VEMOServiceVolumeRemove(const VEMO_SERVICE_SETTING *psInfo)
try {
    if (!VEMO_ARG_OK(NULL != psInfo, 0)) return -1;
    if (psInfo->kind == SERVICE_DIR_SHARE) {
        VEMOSHARE *pShare = nullptr;
        if (VEMOShareGet(psInfo->szName, &pShare) != 0 || !pShare) {
            VEMOShareFree(pShare);
            VEMO_LOG("[%X]VEMOShareGetCaseLess , ShareName=%s", VLIBCErrorStateCode(), psInfo->szName);
            VEMO_SET_ERR(VLIBERR_SHARE_NOT_FOUND);
            return -1;
        }
        // The list holds one name, and it points into pShare, so pShare may be freed only after
        // the delete call and the failure log have used it.
        const char *rgszNames[1] = {pShare->szName};
        MResult *pResult = VLIBCMResultAlloc();
        const int r = pResult ? VEMOShareDelete(rgszNames, 1, 1, &pResult) : -1;
        VLIBCMResultFree(pResult);
        if (r < 0) {
            VEMO_LOG("[%X] Failed to remove share %s", VLIBCErrorStateCode(), pShare->szName);
            VEMOShareFree(pShare);
            return -1;
        }
        VEMOShareFree(pShare);
        VEMOFileServiceReload();
        return 0;
    }
    if (VEMOShareCheckFolderState(psInfo->szLinkTarget) != 1) return 0;
    // The link may lead anywhere: only a folder inside a volume goes.
    vemo::svcdata::DataFolder data;
    if (!vemo::svcdata::DataFolderOpen(psInfo->szLinkTarget, &data) || vemo::svcdata::DataFolderRemove(data) != 0) {
        VEMO_SET_ERR(VLIBERR_REMOVE);
        VEMO_LOG("Failed to rmdir : %s", psInfo->szLinkTarget);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
