// VEMOShareDBClose: closes a share-database handle.
#include <cstdlib>

#include "vemo_share.h"
#include "vemo_share_db_file.h"

// Accepts NULL; ShareDbForget runs first, while the handle and its pDb are still valid.
extern "C" void VEMOShareDBClose(VEMO_SHARE_DB *pShareDb)
{
    if (!pShareDb) return;
    vemo::ShareDbForget(pShareDb);
    if (pShareDb->pDb) VLIBCBdbClose(pShareDb->pDb);
    std::free(pShareDb);
}
