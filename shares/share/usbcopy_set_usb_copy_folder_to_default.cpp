// USBCopySetUsbCopyFolderToDefault: the copy destination of a kind back to
// the share "public", or to none without it.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"

// Asks whether the default folder exists, then stores either that share or no share through
// USBCopySetDestFolder. The stored setting is touched only after the check, and for an existing
// folder the lookup, have succeeded.
extern "C" int USBCopySetUsbCopyFolderToDefault(int kind)
try {
    char szName[492];
    int exists = CheckUsbDefaultFolderExist(kind, szName, sizeof szName);
    if (exists < 0) {
        VEMO_LOG("Failed to CheckUsbDefaultFolderExist");
        return -1;
    }
    // No default share is a normal case: a null share stores the empty destination and the result
    // is 0.
    if (0 == exists) {
        if (USBCopySetDestFolder(kind, nullptr) < 0) {
            VEMO_LOG("USBCopySetDestFolder(SZK_EMPTY_FOLDER_DEFAULT) fail");
            return -1;
        }
        return 0;
    }
    VEMOSHARE *pShare = nullptr;
    int ret = 0;
    if (VEMOShareGet(szName, &pShare) < 0) {
        VEMO_LOG("Failed to get share naming: %s", szName);
        ret = -1;
    } else if (USBCopySetDestFolder(kind, pShare) < 0) {
        VEMO_LOG("USBCopySetDestFolder(SZK_USBCOPY_FOLDER_DEFAULT) fail");
        ret = -1;
    }
    // Reached after success and both failures, so the record is released once on each path.
    VEMOShareFree(pShare);
    return ret;
}
VEMO_GUARD_END(-1)
