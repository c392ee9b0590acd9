// virtual_space_impl_top_path_get: the device of the topmost layer.
#include "vemo_vspace_table.h"

// Walks the layer table from its last row down and copies the first device found; without any
// layer it returns 0 and leaves szBuf untouched, so callers preset it.
extern "C" int virtual_space_impl_top_path_get(const SzHash *pHash, char *szBuf, size_t cbBuf)
{
    if (!VEMO_ARG_OK(NULL != pHash && NULL != szBuf && 0 < cbBuf, cbBuf)) return -1;
    for (int i = vemo::vspace::NameCount() - 1; i >= 0; i--) {
        const char *device = vemo::vspace::Item(pHash, vemo::vspace::Names()[i].szName);
        if (device) return vemo::vspace::CopyOut(device, szBuf, cbBuf) ? 0 : -1;
    }
    return 0;
}
