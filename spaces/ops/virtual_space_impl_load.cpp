// virtual_space_impl_load: activates an existing layer on the device beneath it.
#include "vemo_vspace_table.h"

// Resolves the type to its table row, has that row's driver bring the layer up on szUnder, then
// passes the resulting device name to RecordLayerDevice together with the hash and the caller's
// buffer. A failed load returns before the hash is touched.
extern "C" int virtual_space_impl_load(int type, SPACE_INFO *pSpace, const char *szUnder, void *pConfEntry,
                                       SzHash **ppHash, char *szDevice, size_t cbDevice)
{
    const VSPACE_LAYER_IMPL *row =
        vemo::vspace::DriverRow(szUnder && pSpace && ppHash && *ppHash && szDevice && cbDevice != 0, type, VEMO_HERE);
    if (!row) return -1;
    char device[VSPACE_DEVICE_SIZE] = "";
    if (vemo::vspace::CallLoad(*row, szUnder, pSpace, pConfEntry, device) < 0) {
        VEMO_LOG("Failed to load [%s] on [%s]", row->szName, szUnder);
        return -1;
    }
    return vemo::vspace::RecordLayerDevice(ppHash, pSpace, *row, device, szDevice, cbDevice);
}
