// VLIBCSzHashAllocator: a new empty map of a given shape.
#include "private/vemo_log.h"
#include "vemo_szhash.h"

extern "C" SzHash *VLIBCSzHashAllocator(int nSlots, int cbPool)
{
    if (nSlots < 1 || cbPool < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    return vemo::SzHashNew(nSlots, cbPool);
}
