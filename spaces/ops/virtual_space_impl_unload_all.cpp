// virtual_space_impl_unload_all: unloads every layer of a space, top down.
#include <string>

#include "vemo_vspace_table.h"

// Calls virtual_space_impl_unload from the top row down for each layer with an item, so the hash
// shrinks as the walk proceeds. The mask collects the types that came down, and the caller gets
// the device now on top.
extern "C" int virtual_space_impl_unload_all(SPACE_INFO *pSpace, SzHash **ppHash, char *szDevice, size_t cbDevice,
                                             int *pMask)
{
    if (!pSpace || !ppHash || !*ppHash || !szDevice || cbDevice == 0) {
        VEMO_LOG("Bad Parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string result = pSpace->szPath;
    int mask = 0;
    int ret = 0;
    for (int i = vemo::vspace::RowCount() - 1; i >= 0; i--) {
        const VSPACE_LAYER_IMPL &row = vemo::vspace::Rows()[i];
        if (!vemo::vspace::HasLayerItem(*ppHash, row.szName)) continue;
        // Copied into a string because the unload below works on the same hash that holds this
        // item.
        const std::string layer = vemo::vspace::Item(*ppHash, row.szName);
        char under[VSPACE_DEVICE_SIZE * 2];
        if (virtual_space_impl_unload(row.type, layer.c_str(), pSpace, ppHash, under, sizeof(under)) != 0) {
            VEMO_LOG("Failed to unload layer [%s] of flashcache on [%s] of space [%s]", row.szName, layer.c_str(),
                     pSpace->szPath);
            // The failed layer is still the top one. If row 2 unloads and row 0 fails, szDevice
            // gets row 0's device and the mask holds row 2's type.
            result = layer;
            ret = -1;
            break;
        }
        mask |= row.type;
        result = under;
    }
    if (pMask) *pMask = mask;
    if (!vemo::vspace::CopyOut(result, szDevice, cbDevice)) return -1;
    return ret;
}
