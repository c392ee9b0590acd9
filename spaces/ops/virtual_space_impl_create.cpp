// virtual_space_impl_create: builds one layer on the device beneath it.
#include "vemo_vspace_table.h"

// Lets DriverRow check the arguments and find the table row, then runs that kind's create into a
// local buffer. Only a successful create reaches RecordLayerDevice, so a failed one leaves the
// layer items and szDevice as they were.
extern "C" int virtual_space_impl_create(int type, const char *szUnder, SPACE_INFO *pSpace, void *pConfEntry,
                                         SzHash **ppHash, char *szDevice, size_t cbDevice)
{
    const VSPACE_LAYER_IMPL *row =
        vemo::vspace::DriverRow(szUnder && pSpace && ppHash && *ppHash && szDevice && cbDevice != 0, type, VEMO_HERE);
    if (!row) return -1;
    char device[VSPACE_DEVICE_SIZE] = "";
    const int ret = vemo::vspace::CallCreate(*row, szUnder, pSpace, pConfEntry, device);
    if (ret < 0) {
        VEMO_LOG("Failed to create layer on device [%s] of space [%s], ret=%d", szUnder, pSpace->szPath, ret);
        return -1;
    }
    return vemo::vspace::RecordLayerDevice(ppHash, pSpace, *row, device, szDevice, cbDevice);
}
