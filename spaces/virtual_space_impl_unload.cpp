// virtual_space_impl_unload: deactivates one layer and drops it from the hash.
#include "vemo_vspace_table.h"

// Takes one layer down and returns in szDevice the path of what lies under it, so a caller can go
// on with the next layer below. The order matters: the lower path is worked out from the hash
// first, then the layer is unloaded, and its key is removed last. A failed unload therefore leaves
// the hash as it was.
extern "C" int virtual_space_impl_unload(int type, const char *szLayerDevice, SPACE_INFO *pSpace, SzHash **ppHash,
                                         char *szDevice, size_t cbDevice)
{
    if (!szLayerDevice || !pSpace || !ppHash || !*ppHash || !szDevice || cbDevice == 0) {
        VEMO_LOG("Bad Parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const VSPACE_LAYER_IMPL *row = virtual_space_impl_find(type);
    if (!row) {
        VEMO_SET_ERR(VLIBERR_NO_IMPLEMENTATION);
        return -1;
    }
    char under[VSPACE_DEVICE_SIZE * 2];
    // A layer whose lower path cannot be found is not unloaded at all.
    if (virtual_space_impl_under_path_get(type, *ppHash, under, sizeof(under)) != 0) return -1;
    if (vemo::vspace::CallUnLoad(*row, szLayerDevice, pSpace) < 0) {
        VEMO_LOG("Failed to unload [%s] of [%s]", row->szName, pSpace->szPath);
        return -1;
    }
    VLIBCSzHashRemoveKey(*ppHash, row->szName);
    return vemo::vspace::CopyOut(under, szDevice, cbDevice) ? 0 : -1;
}
