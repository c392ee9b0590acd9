// VEMOShareDBGet: one share record from the share database by name.
#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_key.h"

extern "C" int VEMOShareDBGet(VEMO_SHARE_DB *pShareDb, const char *szName, VEMOSHARE **ppShare)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShareDb->pDb && NULL != szName && NULL != ppShare, 0)) return -1;
        vemo::ShareKey key;
        if (!vemo::ShareKeyMake(szName, key, VEMO_HERE)) return -1;
        void *pValue = nullptr;
        size_t cbValue = 0;
        int ret = VLIBCBdbGet(pShareDb->pDb, key.sz, static_cast<size_t>(key.len) + 1, &pValue, &cbValue);
        if (0 == ret) ret = VEMOShareDBUnPack(pValue, cbValue, ppShare);
        VLIBCBdbDataFree(pValue);
        if (ret < 0) {
            // Absent or unreadable: not a share of the database.
            VEMO_SET_ERR(VLIBERR_SHARE_NOT_FOUND);
            return -1;
        }
        return 0;
    });
}
