// virtual_space_impl_path_get: the device of one layer of the hash.
#include "vemo_vspace_table.h"

// Turns the type into its row name and looks that name up in the hash. An unknown type and a layer
// without an item both end in VLIBERR_NOT_FOUND.
extern "C" int virtual_space_impl_path_get(const SzHash *pHash, int type, char *szBuf, size_t cbBuf)
{
    if (!VEMO_ARG_OK(NULL != pHash && NULL != szBuf && 0 < cbBuf, cbBuf)) return -1;
    const VSPACE_LAYER_IMPL *row = virtual_space_impl_find(type);
    const char *device = row ? vemo::vspace::Item(pHash, row->szName) : nullptr;
    if (!device) {
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        return -1;
    }
    return vemo::vspace::CopyOut(device, szBuf, cbBuf) ? 0 : -1;
}
