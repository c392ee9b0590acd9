// VLIBCSzHashAlloc: a new empty map of 31 slots.
#include "vemo_szhash.h"

extern "C" SzHash *VLIBCSzHashAlloc(int cbPool)
{
    return vemo::SzHashNew(SZHASH_DEFAULT_SLOTS, cbPool > SZHASH_MIN_POOL ? cbPool : SZHASH_MIN_POOL);
}
