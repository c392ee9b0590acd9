// The layer hash of a space, read from the layer status file.
#include "vemo_vspace_table.h"

namespace vemo::vspace {

// Fills the caller's hash from the space's status line, reusing an existing hash so that no items
// of an earlier space remain.
int LoadHash(const SPACE_INFO *pSpace, SzHash **ppHash)
{
    if (*ppHash) {
        VLIBCSzHashClear(*ppHash);
    } else if (!(*ppHash = VLIBCSzHashAlloc(1024))) {
        VEMO_LOG_ERRSTATE("Failed to alloc list, ");
        return -1;
    }
    const VSPACE_LAYER_QUERY query{nullptr, pSpace->szPath};
    if (virtual_space_layer_get(VSPACE_LAYER_STATUS_FILE, &query, ppHash, nullptr) == 0) return 0;
    // Only a missing line may fall back to a fresh hash; any other read error is reported.
    if (VLIBCErrorStateCode() == VLIBERR_NOT_FOUND && virtual_space_layer_init(pSpace, ppHash) == 0) return 0;
    VEMO_LOG_ERRSTATE("Failed to get vspace mapping list, ");
    VLIBCSzHashFree(*ppHash);
    *ppHash = nullptr;
    return -1;
}

}  // namespace vemo::vspace
