// virtual_space_impl_resize: the layers of a mask follow a grown device
// beneath them, bottom up.
#include <string>

#include "vemo_vspace_table.h"

// Visits the table bottom up and asks the driver of each row in the mask to resize on the device
// beneath it, which is worked out from the hash. The first failure returns at once, leaving the
// lower layers already resized. On success the caller gets the device of the topmost layer in the
// mask.
extern "C" int virtual_space_impl_resize(SPACE_INFO *pSpace, int mask, const SzHash *pHash, char *szDevice,
                                         size_t cbDevice)
{
    if (!pSpace || !pHash || !szDevice || cbDevice == 0) {
        VEMO_LOG("Bad Parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string last;
    for (int i = 0; i < vemo::vspace::RowCount(); i++) {
        const VSPACE_LAYER_IMPL &row = vemo::vspace::Rows()[i];
        // Row types are tested as bits, so one mask can name several layers.
        if (!(mask & row.type)) continue;
        char under[VSPACE_DEVICE_SIZE * 2];
        if (virtual_space_impl_under_path_get(row.type, pHash, under, sizeof(under)) != 0) return -1;
        if (vemo::vspace::CallResize(row, pSpace, under) < 0) {
            VEMO_LOG("Failed to online resize of flashcache on %s of space [%s]", under, pSpace->szPath);
            return -1;
        }
        if (!vemo::vspace::HasLayerItem(pHash, row.szName)) {
            VEMO_LOG("vspace [%s] is not alive in space [%s]", row.szName, pSpace->szPath);
            VEMO_SET_ERR(VLIBERR_NOT_FOUND);
            return -1;
        }
        last = vemo::vspace::Item(pHash, row.szName);
    }
    // No row matched the mask: this counts as success and szDevice is left unwritten.
    if (last.empty()) return 0;
    return vemo::vspace::CopyOut(last, szDevice, cbDevice) ? 0 : -1;
}
