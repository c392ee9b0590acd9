// The share database rebuilt from smb.conf after a read found its file at
// fault, and the handle moved to the new file.
#include <sys/stat.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_db_file.h"

namespace vemo {

bool ShareDbReadFault(int code)
{
    switch (code) {
    case VLIBERR_NONE:
    case VLIBERR_NOT_FOUND:
    case VLIBERR_SHARE_NOT_FOUND:
    case VLIBERR_OUT_OF_MEMORY:
    case VLIBERR_BUFFER_TOO_SMALL:
    case VLIBERR_BAD_PARAMETER:
        return false;
    default:
        return true;
    }
}

bool ShareDbRepair(VEMO_SHARE_DB *pShareDb, const char *what)
{
    const int code = VLIBCErrorStateCode();
    // A rebuild file or a handle made elsewhere has no smb.conf behind it.
    if (!ShareDbLive(pShareDb)) return false;
    struct stat st;
    // Another process may have put a new file in place already.
    const bool there = vemo::EntryStat(VEMO_SHARE_DB_PATH, &st) == 0 && vemo::FixedFileTrusted(st);
    const bool replaced = there && ShareDbReplaced(pShareDb, st);
    if (!replaced) {
        if (there && ShareDbIsBuilt(st)) {
            VEMO_LOG("%s: %s failed (0x%04X) on the file this process has just built from %s; not rebuilt again.",
                     VEMO_SHARE_DB_PATH, what, code, VEMO_SHARE_SMB_CONF);
            return false;
        }
        VEMO_LOG("%s: %s failed (0x%04X), so rebuild db from %s.", VEMO_SHARE_DB_PATH, what, code, VEMO_SHARE_SMB_CONF);
        if (VEMOShareDBRebuild() < 0) return false;
    }
    VEMO_SHARE_DB *pFresh = nullptr;
    if (ShareDBOpenPath(&pFresh, VEMO_SHARE_DB_PATH) < 0) return false;
    VLIBCBdbClose(pShareDb->pDb);
    pShareDb->pDb = pFresh->pDb;
    pFresh->pDb = nullptr;
    ShareDbTakeOver(pShareDb, pFresh);
    VEMOShareDBClose(pFresh);
    return true;
}

}  // namespace vemo
