// VEMOShareDBCursorGet: the next share record of the handle's cursor.
#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"

// Steps the handle's cursor until a record unpacks, so an unreadable one is logged and does not
// end a walk. A failed cursor read gives -1, and VEMOShareDBEnumInternal then tells the end of the
// data from a real failure by the error code.
extern "C" int VEMOShareDBCursorGet(VEMO_SHARE_DB *pShareDb, VEMOSHARE **ppShare)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShareDb->pDb && NULL != ppShare, 0)) return -1;
        void *pKey = nullptr, *pValue = nullptr;
        size_t cbKey = 0, cbValue = 0;
        int ret = -1;
        for (;;) {
            // Bookkeeping and reserved-section records ('#' keys) are passed over.
            if (VLIBCBdbCursorGet(pShareDb->pDb, 1, &pKey, &cbKey, &pValue, &cbValue) < 0) break;
            // Without this, a walk begun with BDB_CURSOR_FIRST would read the first record again.
            if (pShareDb->pDb->cursorType != BDB_CURSOR_NEXT) VLIBCBdbCursorSetType(pShareDb->pDb, BDB_CURSOR_NEXT);
            if (VEMOShareDBUnPack(pValue, cbValue, ppShare) == 0) {
                ret = 0;
                break;
            }
            VEMO_LOG("unreadable share record [%.*s] skipped", static_cast<int>(cbKey), static_cast<char *>(pKey));
        }
        VLIBCBdbDataFree(pKey);
        VLIBCBdbDataFree(pValue);
        return ret;
    });
}
