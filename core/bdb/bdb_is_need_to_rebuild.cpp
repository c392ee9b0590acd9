// VLIBCBdbIsNeedToRebuild: whether the stored sync time differs from a time.
#include <string.h>

#include "vemo_bdb.h"
#include "vlibc_bdb.h"

extern "C" int VLIBCBdbIsNeedToRebuild(BdbHandle *pDb, int time)
{
    int32_t stored = 0;
    if (vemo::BdbGetInt32(pDb, BDB_KEY_SYNC_TIME, strlen(BDB_KEY_SYNC_TIME), &stored) != 0) return -1;
    return stored != static_cast<int32_t>(time) ? 1 : 0;
}
