// virtual_space_impl_unload_above: unloads the layers above one layer kind,
// top down.
#include <string>

#include "vemo_vspace_table.h"

// Goes down the table from the top row and unloads each layer above the given type that has an
// item in the hash, stopping at the first failure. The hash is const here, so the items of
// unloaded layers stay in it. The mode then selects which device is reported to the caller.
extern "C" int virtual_space_impl_unload_above(const char *szUUID, SPACE_INFO *pSpace, int type, const SzHash *pHash,
                                               int mode, char *szDevice, size_t cbDevice)
{
    if (!szUUID || !pSpace || !pHash || !szDevice || cbDevice == 0) {
        VEMO_LOG("Bad Parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const int at = vemo::vspace::RowIndex(type);
    if (at < 0) {
        VEMO_LOG("Not found implementation of %d", type);
        VEMO_SET_ERR(VLIBERR_NO_IMPLEMENTATION);
        return -1;
    }
    std::string result = pSpace->szPath;
    // The given type's own row is excluded: with 4 rows and at = 1, rows 3 and 2 are unloaded.
    for (int i = vemo::vspace::RowCount() - 1; i > at; i--) {
        const VSPACE_LAYER_IMPL &row = vemo::vspace::Rows()[i];
        if (!vemo::vspace::HasLayerItem(pHash, row.szName)) continue;
        const char *device = vemo::vspace::Item(pHash, row.szName);
        if (vemo::vspace::CallUnLoad(row, device, pSpace) < 0) {
            VEMO_LOG("Failed to unload layer [%s] on [%s/%s]", row.szName, device, pSpace->szPath);
            return -1;
        }
    }
    const VSPACE_LAYER_IMPL &own = vemo::vspace::Rows()[at];
    // Mode 1 reports the device beneath the given layer and mode 2 the layer's own device; other
    // modes, or mode 2 without an item, keep the space path.
    if (mode == 1) {
        char under[VSPACE_DEVICE_SIZE * 2];
        if (virtual_space_impl_under_path_get(type, pHash, under, sizeof(under)) != 0) return -1;
        result = under;
    } else if (mode == 2 && vemo::vspace::HasLayerItem(pHash, own.szName)) {
        result = vemo::vspace::Item(pHash, own.szName);
    }
    return vemo::vspace::CopyOut(result, szDevice, cbDevice) ? 0 : -1;
}
