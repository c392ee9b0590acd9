// raid_system_free: frees both system array records and clears the pair.
#include "vemo_raid_array.h"

extern "C" void raid_system_free(RAID_SYSTEM *pSystem)
{
    if (!pSystem) return;
    raid_info_free(pSystem->pRoot);
    raid_info_free(pSystem->pSwap);
    pSystem->pRoot = nullptr;
    pSystem->pSwap = nullptr;
}
