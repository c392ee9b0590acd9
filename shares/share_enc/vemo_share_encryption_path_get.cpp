// VEMOShareEncryptionPathGet: the lower folder of an encrypted share.
#include <stdio.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share_enc.h"
#include "vemo_share_enc_path.h"

// Fills the request's encPath from its share's path, /volume1/docs giving /volume1/@docs@, and
// leaves a path that is already filled in untouched.
extern "C" int VEMOShareEncryptionPathGet(VEMO_SHARE_ENC_REQUEST *pRequest)
try {
    if (!pRequest || !pRequest->share) return -1;
    if (pRequest->encPath[0]) return 0;
    // A share without a path becomes an empty string, which holds no slash and so ends in the path
    // error below.
    const char *szPath = pRequest->share->szPath ? pRequest->share->szPath : "";
    const auto path = vemo::ShareEncLowerPath(szPath);
    if (!path) {
        VEMO_LOG("[%s] path error", szPath);
        return -1;
    }
    snprintf(pRequest->encPath, sizeof pRequest->encPath, "%s", path->c_str());
    return 0;
}
VEMO_GUARD_END(-1)
