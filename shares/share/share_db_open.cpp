// VEMOShareDBOpen: opens the share database, rebuilt or reopened as needed.
#include "private/vemo_guarded.h"
#include "vemo_share.h"

extern "C" VEMO_SHARE_DB *VEMOShareDBOpen(void)
try {
    VEMO_SHARE_DB *pShareDb = nullptr;
    int ret = ShareDBOpenPath(&pShareDb, VEMO_SHARE_DB_PATH);
    if (ret < 0) return nullptr;
    // A failed check leaves the handle on the file as it was, unless the
    // file was found at fault and could not be rebuilt: then there is no
    // handle.
    if (0 == ret) VEMOShareDBCheckAndRebuild(&pShareDb);
    return pShareDb;
}
VEMO_GUARD_END(nullptr)
