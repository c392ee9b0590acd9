// virtual_space_layer_num_get: the mask of the layers a space carries.
#include "vemo_vspace_table.h"

// Loads the space's layer hash and ORs together the types of the layers present, so layers of
// types 1 and 4 would give 5; *pMask is written only on success.
extern "C" int virtual_space_layer_num_get(const SPACE_INFO *pSpace, int *pMask)
{
    if (!VEMO_ARG_OK(NULL != pSpace && NULL != pMask, 0)) return -1;
    SzHash *hash = nullptr;
    if (vemo::vspace::LoadHash(pSpace, &hash) != 0) {
        VEMO_LOG_ERRSTATE("Failed to get space info ");
        return -1;
    }
    int mask = 0;
    for (int i = vemo::vspace::NameCount() - 1; i >= 0; i--) {
        const VSPACE_LAYER_IMPL &row = vemo::vspace::Names()[i];
        if (vemo::vspace::HasLayerItem(hash, row.szName)) mask |= row.type;
    }
    VLIBCSzHashFree(hash);
    *pMask = mask;
    return 0;
}
