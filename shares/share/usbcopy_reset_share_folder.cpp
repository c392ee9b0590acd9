// USBCopyResetShareFolder: moves a copy destination off a share being
// removed.
#include <cstring>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"

// Compares the current destination with the share being removed and replaces it on a match.
// Returns 1 when it was changed, 0 when it names another share, -1 on failure.
extern "C" int USBCopyResetShareFolder(int kind, const char *szCurrent, const char *szRemoved)
try {
    if (0 == kind || !szCurrent || !szRemoved) {
        VEMO_LOG("Bad parameter");
        return -1;
    }
    if (std::strcmp(szCurrent, szRemoved) != 0) return 0;
    // The default share is itself being removed, so going back to it would pick the same share
    // again; the destination is cleared instead.
    if (std::strcmp(szRemoved, SZK_USBCOPY_FOLDER_DEFAULT) == 0) {
        if (USBCopySetDestFolder(kind, nullptr) < 0) {
            VEMO_LOG("USBCopySetDestFolder(SZK_EMPTY_FOLDER_DEFAULT) fail");
            return -1;
        }
        return 1;
    }
    return USBCopySetUsbCopyFolderToDefault(kind) < 0 ? -1 : 1;
}
VEMO_GUARD_END(-1)
