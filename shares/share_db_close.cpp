// VEMOShareDBClose: closes a share-database handle.
#include <cstdlib>

#include "vemo_share.h"

extern "C" void VEMOShareDBClose(VEMO_SHARE_DB *pShareDb)
{
    if (!pShareDb) return;
    if (pShareDb->pDb) VLIBCBdbClose(pShareDb->pDb);
    std::free(pShareDb);
}
