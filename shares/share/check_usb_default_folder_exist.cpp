// CheckUsbDefaultFolderExist: whether the default copy destination, the
// share "public", exists.
#include <cstring>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_usbcopy_keys.h"

// Looks up the default USB copy share and copies its recorded name to szBuf. It returns 1 when
// found, 0 when there is no such share and -1 on error.
extern "C" int CheckUsbDefaultFolderExist(int kind, char *szBuf, int cbBuf)
try {
    if (NULL == szBuf || !vemo::UsbCopyKeysOf(kind) || cbBuf <= 0) {
        VEMO_LOG("Bad parameter");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    VEMOSHARE *pShare = nullptr;
    if (VEMOShareGet(SZK_USBCOPY_FOLDER_DEFAULT, &pShare) < 0) {
        VEMOShareFree(pShare);
        return VLIBCErrorStateCode() == VLIBERR_SHARE_NOT_FOUND ? 0 : -1;
    }
    size_t len = std::strlen(pShare->szName);
    int ret = 1;
    // The NUL needs room too: "public" takes 7 bytes, so a 6-byte buffer is refused and left
    // unwritten.
    if (len + 1 > static_cast<size_t>(cbBuf)) {
        VEMO_LOG("Bad parameter");
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        ret = -1;
    } else {
        std::memcpy(szBuf, pShare->szName, len + 1);
    }
    VEMOShareFree(pShare);
    return ret;
}
VEMO_GUARD_END(-1)
