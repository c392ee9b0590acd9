// virtual_space_impl_load: activates an existing layer on the device beneath it.
#include "vemo_vspace_table.h"

// Looks up the implementation of the layer type, has it activate the layer on szUnder and returns
// the resulting device in szDevice. On the way it records the space's reference, its path and the
// new device in the hash, which the caller must have allocated. The result is 0, or -1 as soon as
// a step fails.
extern "C" int virtual_space_impl_load(int type, SPACE_INFO *pSpace, const char *szUnder, void *pConfEntry,
                                       SzHash **ppHash, char *szDevice, size_t cbDevice)
{
    if (!szUnder || !pSpace || !ppHash || !*ppHash || !szDevice || cbDevice == 0) {
        VEMO_LOG("Bad Parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const VSPACE_LAYER_IMPL *row = virtual_space_impl_find(type);
    if (!row) {
        VEMO_SET_ERR(VLIBERR_NO_IMPLEMENTATION);
        return -1;
    }
    char device[VSPACE_DEVICE_SIZE] = "";
    if (vemo::vspace::CallLoad(*row, szUnder, pSpace, pConfEntry, device) < 0) {
        VEMO_LOG("Failed to load [%s] on [%s]", row->szName, szUnder);
        return -1;
    }
    // The implementation filled this buffer, so the last byte is forced to zero before the text is
    // read as a string.
    device[sizeof(device) - 1] = '\0';
    // The device is stored under the layer's own name, the same key that virtual_space_impl_unload
    // removes.
    if (VLIBCSzHashSetValue(ppHash, VSPACE_ITEM_REFERENCE, pSpace->szReference) < 0 ||
        VLIBCSzHashSetValue(ppHash, VSPACE_ITEM_SPACE, pSpace->szPath) < 0 ||
        VLIBCSzHashSetValue(ppHash, row->szName, device) < 0)
        return -1;
    return vemo::vspace::CopyOut(device, szDevice, cbDevice) ? 0 : -1;
}
