// virtual_space_impl_reload_above: loads the layers above one layer kind
// again, bottom up, each on the device of the one below.
#include <string>

#include "vemo_vspace_table.h"

// Walks the table upward from the row after the given type and loads each layer that has an item
// in the hash, feeding the device one load returns to the next as its base. The hash is read to
// pick the layers and is not updated. The caller gets the topmost device, or szUnder itself when
// no layer lies above.
extern "C" int virtual_space_impl_reload_above(int type, const char *szUnder, const char *szUUID, SPACE_INFO *pSpace,
                                               const SzHash *pHash, char *szDevice, size_t cbDevice)
{
    if (!szUnder || !szUUID || !pSpace || !pHash || !szDevice || cbDevice == 0) {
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
    std::string current = szUnder;
    // Table order is stacking order: with the type at index 1 of 4 rows, rows 2 and 3 are visited,
    // in that order.
    for (int i = at + 1; i < vemo::vspace::RowCount(); i++) {
        const VSPACE_LAYER_IMPL &row = vemo::vspace::Rows()[i];
        if (!vemo::vspace::HasLayerItem(pHash, row.szName)) continue;
        void *conf = vemo::vspace::CallConfGet(row);
        void *entry = vemo::vspace::CallConfSearch(row, pSpace, conf);
        // A missing entry is logged but does not stop the walk; the driver's load is called with a
        // null entry.
        if (!entry) VEMO_LOG("Failed to find config of [%s] on space [%s]", row.szName, pSpace->szPath);
        char device[VSPACE_DEVICE_SIZE] = "";
        const int ret = vemo::vspace::CallLoad(row, current.c_str(), pSpace, entry, device);
        // Freed before ret is tested, so the failure return releases it too.
        vemo::vspace::CallConfFree(row, conf);
        if (ret < 0) {
            VEMO_LOG("Failed to load [%s] on [%s]", row.szName, current.c_str());
            return -1;
        }
        device[sizeof(device) - 1] = '\0';
        current = device;
    }
    return vemo::vspace::CopyOut(current, szDevice, cbDevice) ? 0 : -1;
}
