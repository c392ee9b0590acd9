// VEMOShareDBSet: stores a share record in the share database, as a new
// share or in place of an old name.
#include <cerrno>
#include <cstdlib>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_db_file.h"
#include "vemo_share_image.h"
#include "vemo_share_key.h"

extern "C" int VEMOShareDBSet(VEMO_SHARE_DB *pShareDb, const char *szOldName, const VEMOSHARE *pShare)
try {
    if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShareDb->pDb && NULL != pShare, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pShare->szName, 0)) return -1;
    vemo::ShareKey key;
    if (!vemo::ShareKeyMake(pShare->szName, key, VEMO_HERE)) return -1;
    if (szOldName) {
        vemo::ShareKey oldKey;
        if (vemo::ShareKeyMake(szOldName, oldKey, VEMO_HERE)) {
            const size_t cbOld = static_cast<size_t>(oldKey.len) + 1;
            if (!vemo::ShareDbChanging(pShareDb, oldKey.sz, cbOld)) return -1;
            VLIBCBdbDelete(pShareDb->pDb, oldKey.sz, cbOld);
        }
    } else {
        int found = vemo::ShareDbRead(pShareDb, "the existence check of a share", [&] {
            void *pValue = nullptr;
            size_t cbValue = 0;
            int r = VLIBCBdbGet(pShareDb->pDb, key.sz, static_cast<size_t>(key.len) + 1, &pValue, &cbValue);
            VLIBCBdbDataFree(pValue);
            return r;
        });
        if (0 == found) {
            VEMO_SET_ERR(VLIBERR_SHARE_EXISTS);
            return -1;
        }
        // A share that cannot be told absent is not made anew.
        if (VLIBCErrorStateCode() != VLIBERR_NOT_FOUND) return -1;
    }
    // A compact copy: the record is checked again before it is stored.
    VEMOSHARE *pCopy = VEMOShareAlloc(pShare);
    if (!pCopy) return -1;
    auto *pValue = static_cast<unsigned char *>(VEMOShareDBPack(pCopy));
    VEMOShareFree(pCopy);
    if (!pValue) return -1;
    size_t cbValue = vemo::share_image::GetLe32(pValue + vemo::share_image::kOffSize);
    if (!vemo::ShareDbChanging(pShareDb, key.sz, static_cast<size_t>(key.len) + 1)) {
        std::free(pValue);
        return -1;
    }
    int ret = VLIBCBdbSet(pShareDb->pDb, key.sz, static_cast<size_t>(key.len) + 1, pValue, cbValue);
    std::free(pValue);
    return ret < 0 ? -1 : 0;
}
VEMO_GUARD_END(-1)
