// virtual_space_layer_init: the layer hash of a space without layers.
#include "vemo_vspace_table.h"

extern "C" int virtual_space_layer_init(const SPACE_INFO *pSpace, SzHash **ppHash)
{
    if (!VEMO_ARG_OK(NULL != pSpace && NULL != ppHash && NULL != *ppHash, 0)) return -1;
    VLIBCSzHashClear(*ppHash);
    if (VLIBCSzHashSetValue(ppHash, VSPACE_ITEM_REFERENCE, pSpace->szReference) < 0 ||
        VLIBCSzHashSetValue(ppHash, VSPACE_ITEM_SPACE, pSpace->szPath) < 0)
        return -1;
    return 0;
}
