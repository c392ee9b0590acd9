// VEMOShareDBGet: one share record from the share database by name.
#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_db_file.h"
#include "vemo_share_key.h"

extern "C" int VEMOShareDBGet(VEMO_SHARE_DB *pShareDb, const char *szName, VEMOSHARE **ppShare)
try {
    if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShareDb->pDb && NULL != szName && NULL != ppShare, 0)) return -1;
    vemo::ShareKey key;
    if (!vemo::ShareKeyMake(szName, key, VEMO_HERE)) return -1;
    int ret = vemo::ShareDbRead(pShareDb, "the read of a share", [&] {
        void *pValue = nullptr;
        size_t cbValue = 0;
        int r = VLIBCBdbGet(pShareDb->pDb, key.sz, static_cast<size_t>(key.len) + 1, &pValue, &cbValue);
        if (0 == r) r = VEMOShareDBUnPack(pValue, cbValue, ppShare);
        VLIBCBdbDataFree(pValue);
        return r;
    });
    if (ret < 0) {
        // Only an absent key means no such share; a read that failed
        // again after the rebuild keeps its own code.
        if (VLIBCErrorStateCode() == VLIBERR_NOT_FOUND) VEMO_SET_ERR(VLIBERR_SHARE_NOT_FOUND);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
