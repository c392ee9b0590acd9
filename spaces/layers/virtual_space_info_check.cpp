// virtual_space_info_check: the layer devices of a space, from the layer
// status file.
#include "vemo_vspace_table.h"

// Empties both device fields, then looks the space up by path in the status file and fills them
// from its line.
extern "C" int virtual_space_info_check(SPACE_INFO *pSpace)
{
    if (!pSpace) return 0;
    pSpace->szSnapOrgDevice[0] = '\0';
    pSpace->szTopDevice[0] = '\0';
    SzHash *hash = VLIBCSzHashAlloc(0);
    if (!hash) return -1;
    const VSPACE_LAYER_QUERY query{nullptr, pSpace->szPath};
    int ret = 0;
    if (virtual_space_layer_get(VSPACE_LAYER_STATUS_FILE, &query, &hash, nullptr) != 0) {
        // A missing status file and a space without a line both end in NOT_FOUND; such a space has
        // no layers, so this is success with both fields empty.
        ret = VLIBCErrorStateCode() == VLIBERR_NOT_FOUND ? 0 : -1;
    } else if (virtual_space_impl_info_fill(hash, pSpace) != 0) {
        VEMO_LOG("Failed to fill virtual space [%s]", pSpace->szPath);
        ret = -1;
    }
    VLIBCSzHashFree(hash);
    return ret;
}
