// VEMOShareEncryptionAction: placeholder; the lower-folder step works,
// every other step fails as a box that cannot encrypt shares yet.
#include <stdio.h>

#include "private/vemo_log.h"
#include "vemo_share_enc.h"
#include "vlibc_error.h"
#include "vemo_share_enc_path.h"

// Only the path request does work: it fills encPath in the request from the share's path. A path
// already there is kept and not worked out again, so a request that is used for another share must
// have encPath cleared first. The share is required in both cases.
extern "C" int VEMOShareEncryptionAction(int action, VEMO_SHARE_ENC_REQUEST *pRequest)
{
    if (!VEMO_ARG_OK(NULL != pRequest, 0)) return -1;
    if (action == VEMO_SHARE_ENC_PATH_GET) {
        if (!pRequest->share) return -1;
        if (pRequest->encPath[0]) return 0;
        const auto path = vemo::ShareEncLowerPath(pRequest->share->szPath ? pRequest->share->szPath : "");
        if (!path) {
            VEMO_LOG("[%s] path error", pRequest->share->szPath ? pRequest->share->szPath : "");
            return -1;
        }
        snprintf(pRequest->encPath, sizeof pRequest->encPath, "%s", path->c_str());
        return 0;
    }
    VEMO_LOG("VEMOShareEncryptionAction is not built yet");
    VEMO_SET_ERR(VLIBERR_UNEXPECTED);
    return -1;
}
