// virtual_space_impl_unload: deactivates one layer and drops it from the hash.
#include "vemo_vspace_table.h"

// Finds the row of the type, has its driver take the layer down, then passes the hash and the
// device beneath to DropLayerDevice, which also gets the caller's buffer.
extern "C" int virtual_space_impl_unload(int type, const char *szLayerDevice, SPACE_INFO *pSpace, SzHash **ppHash,
                                         char *szDevice, size_t cbDevice)
{
    const VSPACE_LAYER_IMPL *row = vemo::vspace::DriverRow(
        szLayerDevice && pSpace && ppHash && *ppHash && szDevice && cbDevice != 0, type, VEMO_HERE);
    if (!row) return -1;
    char under[VSPACE_DEVICE_SIZE * 2];
    // Resolved before the driver runs, so a failed lookup returns while the layer is still active.
    if (virtual_space_impl_under_path_get(type, *ppHash, under, sizeof(under)) != 0) return -1;
    if (vemo::vspace::CallUnLoad(*row, szLayerDevice, pSpace) < 0) {
        VEMO_LOG("Failed to unload [%s] of [%s]", row->szName, pSpace->szPath);
        return -1;
    }
    return vemo::vspace::DropLayerDevice(*ppHash, *row, under, szDevice, cbDevice);
}
