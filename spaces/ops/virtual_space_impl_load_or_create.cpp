// virtual_space_impl_load_or_create: loads a layer when its kind allows it,
// else creates it.
#include "vemo_vspace_table.h"

// Checks that the layer kind is supported, looks up its config entry and lets that entry decide
// between load and create. Load is asked first, and a load that was allowed but fails returns -1
// without trying a create. Either path leaves the device name in a local buffer, which goes into
// the hash and then out to the caller.
extern "C" int virtual_space_impl_load_or_create(const VSPACE_LAYER_IMPL *pRow, const char *szUnder, SPACE_INFO *pSpace,
                                                 void *pConf, SzHash **ppHash, char *szDevice, size_t cbDevice)
{
    if (!pRow || !szUnder || !pSpace || !ppHash || !*ppHash || !szDevice || cbDevice == 0) {
        VEMO_LOG("Bad Parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (!vemo::vspace::CallIsSupport(*pRow)) {
        VEMO_SET_ERR(vemo::vspace::kErrNotSupported);
        return -1;
    }
    void *entry = vemo::vspace::CallConfSearch(*pRow, pSpace, pConf);
    char device[VSPACE_DEVICE_SIZE] = "";
    if (vemo::vspace::CallCanDo(*pRow, pSpace->type, entry, VSPACE_ACTION_LOAD)) {
        if (vemo::vspace::CallLoad(*pRow, szUnder, pSpace, entry, device) < 0) {
            VEMO_LOG("Failed to load virtual space of space [%s]", pSpace->szPath);
            return -1;
        }
    } else if (vemo::vspace::CallCanDo(*pRow, pSpace->type, entry, VSPACE_ACTION_CREATE)) {
        const int ret = vemo::vspace::CallCreate(*pRow, szUnder, pSpace, entry, device);
        if (ret < 0) {
            VEMO_LOG("Failed to create layer [%s] on device [%s] of space [%s], ret=%d", pRow->szName, szUnder,
                     pSpace->szPath, ret);
            return -1;
        }
    } else {
        VEMO_SET_ERR(VLIBERR_PERMISSION);
        return -1;
    }
    // The driver filled this buffer, so the last byte is forced to zero before it is read as a
    // string.
    device[sizeof(device) - 1] = '\0';
    // From here on the layer is active, so a -1 from the hash or from the copy does not mean that
    // nothing was loaded.
    if (VLIBCSzHashSetValue(ppHash, pRow->szName, device) < 0) return -1;
    return vemo::vspace::CopyOut(device, szDevice, cbDevice) ? 0 : -1;
}
