// virtual_space_impl_save_and_fill: records a space's layers, fills its
// layer devices and gives its top device.
#include <string.h>

#include "vemo_vspace_table.h"

extern "C" int virtual_space_impl_save_and_fill(const char *szUUID, const SzHash *pHash, SPACE_INFO *pSpace,
                                                char *szTopDevice, size_t cbTopDevice)
{
    if (!VEMO_ARG_OK(NULL != szUUID && NULL != pHash && NULL != pSpace && NULL != szTopDevice && 0 < cbTopDevice,
                     cbTopDevice))
        return -1;
    if (virtual_space_layer_set(szUUID, pHash) != 0) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    if (virtual_space_impl_info_fill(pHash, pSpace) != 0) {
        VEMO_LOG("Failed to fill virtual space [%s]", pSpace->szPath);
        return -1;
    }
    // A space without layers is its own top device.
    if (!vemo::vspace::CopyOut(pSpace->szPath, szTopDevice, cbTopDevice) ||
        virtual_space_impl_top_path_get(pHash, szTopDevice, cbTopDevice) != 0)
        VEMO_LOG("Failed to get mount path of space [%s]", pSpace->szPath);
    return 0;
}
