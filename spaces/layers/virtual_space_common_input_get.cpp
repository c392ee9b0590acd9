// virtual_space_common_input_get: a space's UUID and its layer hash.
#include <stdlib.h>

#include "vemo_vspace_table.h"

// Loads the layer hash first and the UUID second, each only when its out pointer is given; if the
// UUID lookup fails, the hash is freed and nulled, leaving the caller none to release.
extern "C" int virtual_space_common_input_get(const SPACE_INFO *pSpace, char **pszUUID, SzHash **ppHash)
{
    if (!VEMO_ARG_OK(NULL != pSpace, 0)) return -1;
    if (ppHash && vemo::vspace::LoadHash(pSpace, ppHash) != 0) return -1;
    if (pszUUID) {
        *pszUUID = space_uuid_get(pSpace);
        if (!*pszUUID) {
            VEMO_LOG_PRI(LOG_DEBUG, "Failed to get uuid of space [%s]", pSpace->szPath);
            if (ppHash) {
                VLIBCSzHashFree(*ppHash);
                *ppHash = nullptr;
            }
            return -1;
        }
    }
    return 0;
}
