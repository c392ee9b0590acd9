// The share database marked for a rebuild, on its file, before a change.
#include "private/vemo_bdb_sync.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_db_file.h"

namespace vemo {

bool ShareDbMarkUnsure(VEMO_SHARE_DB *pShareDb)
{
    if (!pShareDb || !pShareDb->pDb) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    if (VLIBCBdbConfSyncTimeSet(pShareDb->pDb, 0) < 0 || BdbSync(pShareDb->pDb) < 0) {
        VEMO_LOG("the share database could not be marked for a rebuild, vemoerr=0x%04X", VLIBCErrorStateCode());
        return false;
    }
    return true;
}

}  // namespace vemo
