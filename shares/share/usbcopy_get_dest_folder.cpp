// USBCopyGetDestFolder: the copy destination of a kind, repaired when it is
// missing or its share is gone.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_usbcopy_keys.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// The stored destination into the buffer: 1 present, 0 missing or empty,
// -1 unreadable.
int ReadDest(const vemo::UsbCopyKeys *keys, char *szBuf, int cbBuf)
{
    if (!keys) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    int ret = VLIBCFileGetKeyValue(VLIBC_INFO_CONF, keys->folder, szBuf, static_cast<size_t>(cbBuf), 0);
    if (ret < 0) return -1;
    if (0 == ret) szBuf[0] = '\0';
    return szBuf[0] ? 1 : 0;
}

int ResetAndRead(int kind, const vemo::UsbCopyKeys *keys, char *szBuf, int cbBuf)
{
    if (USBCopySetUsbCopyFolderToDefault(kind) < 0) {
        VEMO_LOG("Failed to set destination folder of USB device copy");
        return -1;
    }
    return ReadDest(keys, szBuf, cbBuf) < 0 ? -1 : 0;
}

}  // namespace

extern "C" int USBCopyGetDestFolder(int kind, char *szBuf, int cbBuf)
try {
    if (!VEMO_ARG_OK(NULL != szBuf && 0 != kind && 0 < cbBuf, kind)) return -1;
    const vemo::UsbCopyKeys *keys = vemo::UsbCopyKeysOf(kind);
    int present = ReadDest(keys, szBuf, cbBuf);
    if (present < 0) {
        VEMO_LOG("Failed to get destination folder of USB device copy");
        return -1;
    }
    if (0 == present) return ResetAndRead(kind, keys, szBuf, cbBuf);
    VEMOSHARE *pShare = nullptr;
    int found = VEMOShareGet(szBuf, &pShare);
    VEMOShareFree(pShare);
    if (0 == found) return 0;
    // Only a share that is gone moves the destination; a lookup that
    // failed otherwise (a lock time-out) keeps the setting.
    if (VLIBCErrorStateCode() != VLIBERR_SHARE_NOT_FOUND) return -1;
    return ResetAndRead(kind, keys, szBuf, cbBuf);
}
VEMO_GUARD_END(-1)
