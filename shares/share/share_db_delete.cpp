// VEMOShareDBDelete: removes a share from the share database.
#include <cstddef>

#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_db_file.h"
#include "vemo_share_key.h"

// Removes the record under the key ShareKeyMake derives from szName, as VEMOShareDBGet does, so
// both reach the same record.
extern "C" int VEMOShareDBDelete(VEMO_SHARE_DB *pShareDb, const char *szName)
{
    if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShareDb->pDb && NULL != szName, 0)) return -1;
    vemo::ShareKey key;
    if (!vemo::ShareKeyMake(szName, key, VEMO_HERE)) {
        VEMO_LOG("VLIBCUnicodeUTF8StrUpper [%s] failed.", szName);
        return -1;
    }
    const size_t cbKey = static_cast<size_t>(key.len) + 1;
    // Called with the very key bytes to be deleted; if it refuses, the record stays.
    if (!vemo::ShareDbChanging(pShareDb, key.sz, cbKey)) return -1;
    return VLIBCBdbDelete(pShareDb->pDb, key.sz, cbKey) < 0 ? -1 : 0;
}
