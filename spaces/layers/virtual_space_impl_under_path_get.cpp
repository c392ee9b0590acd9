// virtual_space_impl_under_path_get: the device beneath a layer.
#include "vemo_vspace_table.h"

// Walks the layer table from the top and gives the device of the first layer present below the
// given type, falling back to the space's own path when none is.
extern "C" int virtual_space_impl_under_path_get(int type, const SzHash *pHash, char *szBuf, size_t cbBuf)
{
    if (!VEMO_ARG_OK(NULL != pHash && NULL != szBuf && 0 < cbBuf, cbBuf)) return -1;
    // Top down: below the row of the type, the first layer present.
    bool passed = false;
    for (int i = vemo::vspace::NameCount() - 1; i >= 0; i--) {
        const VSPACE_LAYER_IMPL &row = vemo::vspace::Names()[i];
        // Tested before the flag is set, so the layer of the given type is never returned as the
        // device beneath itself.
        if (passed && vemo::vspace::HasLayerItem(pHash, row.szName))
            return vemo::vspace::CopyOut(vemo::vspace::Item(pHash, row.szName), szBuf, cbBuf) ? 0 : -1;
        if (row.type == type) passed = true;
    }
    const char *space = vemo::vspace::Item(pHash, VSPACE_ITEM_SPACE);
    if (!space) {
        VEMO_LOG("Failed to load [%s] for layer [%X]", VSPACE_ITEM_SPACE, type);
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return -1;
    }
    return vemo::vspace::CopyOut(space, szBuf, cbBuf) ? 0 : -1;
}
