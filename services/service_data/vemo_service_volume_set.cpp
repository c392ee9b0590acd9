// VEMOServiceVolumeSet: creates a service's data place at a path.
#include <string.h>

#include <cstddef>
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_fs_info.h"
#include "vemo_netservice.h"
#include "vemo_service_data.h"
#include "vemo_share.h"
#include "vlibc_error.h"

// Prepares the place for a service's data, by kind. For a shared-folder service it builds a share
// request on local strings, submits it and reloads the file services; for the other kinds it only
// makes the directory. A share that already exists is taken as success, so the call can be
// repeated.
extern "C" int VEMOServiceVolumeSet(const VEMO_SERVICE_SETTING *psInfo, const char *szSharePath)
try {
    if (!VEMO_ARG_OK(NULL != psInfo, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != szSharePath, 0)) return -1;
    if (!VEMO_ARG_OK(0 != *szSharePath, 0)) return -1;
    if (psInfo->kind < 0 || psInfo->kind > SERVICE_DIR_DATABASE) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (psInfo->kind == SERVICE_DIR_SHARE) {
        const bool surveillance = psInfo->id == SERV_SHARE_ID_SURVEILLANCE;
        VEMOSHARE req;
        memset(&req, 0, sizeof req);
        // The request holds bare pointers into these strings, so they must stay alive and
        // unchanged until VEMOShareSet returns.
        std::string name = psInfo->szName, comment = "System default shared folder", path = szSharePath;
        std::string empty, admin = "admin";
        req.szName = name.data();
        req.szComment = comment.data();
        req.szPath = path.data();
        req.szNoAccessList = empty.data();
        // The admin entry goes into exactly one list: the read-only one for the surveillance
        // share, whose fType is RO to match, and the read-write one for other shares.
        req.szRWList = surveillance ? empty.data() : admin.data();
        req.szROList = surveillance ? admin.data() : empty.data();
        req.fType = surveillance ? VEMO_SHARE_FTYPE_RO : VEMO_SHARE_FTYPE_RW;
        req.fBrowseable = 1;
        req.ftpFlags = 0;
        req.status = VEMOShareNameStatusGet(psInfo->szName);
        if (VEMOShareSet(nullptr, &req, nullptr) < 0 && VLIBCErrorStateCode() != VLIBERR_SHARE_EXISTS) {
            VEMO_LOG("[%X] failed to Set share", VLIBCErrorStateCode());
            return -1;
        }
        VEMOFileServiceReload();
        return 0;
    }
    if (fs_mkdir_p(szSharePath, nullptr, 1, 1024, 100, 0755) != 0) {
        VEMO_LOG_ERRSTATE("Failed to prepare path [%s] ", szSharePath);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
