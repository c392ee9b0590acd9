// virtual_space_impl_unload_checked: unloads one layer when its kind allows it.
#include "vemo_vspace_table.h"

// Asks the row's driver for permission before it unloads, and removes the layer's item from the
// hash only once the unload has succeeded. Unlike virtual_space_impl_unload, it takes the row
// directly and reports no device beneath.
extern "C" int virtual_space_impl_unload_checked(const VSPACE_LAYER_IMPL *pRow, const char *szLayerDevice,
                                                 SPACE_INFO *pSpace, SzHash **ppHash)
{
    if (!pRow || !szLayerDevice || !pSpace || !ppHash || !*ppHash) {
        VEMO_LOG("Bad Parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // No config entry is looked up for an unload, so the driver decides from the space type with a
    // null entry.
    if (!vemo::vspace::CallCanDo(*pRow, pSpace->type, nullptr, VSPACE_ACTION_UNLOAD)) {
        VEMO_SET_ERR(VLIBERR_PERMISSION);
        VEMO_LOG_ERRSTATE("Not allow to to unload [%s] on [%s] ", pRow->szName, szLayerDevice);
        return -1;
    }
    if (vemo::vspace::CallUnLoad(*pRow, szLayerDevice, pSpace) < 0) {
        VEMO_LOG("Failed to unload [%s] of [%s]", pRow->szName, pSpace->szPath);
        return -1;
    }
    VLIBCSzHashRemoveKey(*ppHash, pRow->szName);
    return 0;
}
