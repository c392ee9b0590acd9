// VEMOShareDBCursorGet: the next share record of the handle's cursor.
#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"

extern "C" int VEMOShareDBCursorGet(VEMO_SHARE_DB *pShareDb, VEMOSHARE **ppShare)
try {
    if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShareDb->pDb && NULL != ppShare, 0)) return -1;
    void *pKey = nullptr, *pValue = nullptr;
    size_t cbKey = 0, cbValue = 0;
    int ret = -1;
    // Bookkeeping and reserved-section records ('#' keys) are passed over.
    if (VLIBCBdbCursorGet(pShareDb->pDb, 1, &pKey, &cbKey, &pValue, &cbValue) == 0) {
        if (pShareDb->pDb->cursorType != BDB_CURSOR_NEXT) VLIBCBdbCursorSetType(pShareDb->pDb, BDB_CURSOR_NEXT);
        ret = VEMOShareDBUnPack(pValue, cbValue, ppShare) == 0 ? 0 : -1;
        // A record that cannot be read is a fault of the file, which the
        // walker may rebuild.
        if (ret < 0)
            VEMO_LOG("unreadable share record [%.*s], vemoerr=0x%04X", static_cast<int>(cbKey),
                     static_cast<char *>(pKey), VLIBCErrorStateCode());
    }
    VLIBCBdbDataFree(pKey);
    VLIBCBdbDataFree(pValue);
    return ret;
}
VEMO_GUARD_END(-1)
