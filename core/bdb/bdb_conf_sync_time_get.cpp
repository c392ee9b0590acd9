// VLIBCBdbConfSyncTimeGet: reads the time of the last rebuild.
#include <string.h>

#include "vemo_bdb.h"
#include "private/vemo_log.h"
#include "vlibc_bdb.h"

// Reads the record under BDB_KEY_SYNC_TIME as a 32-bit number; *pTime is written only after a
// successful read, so on failure it keeps its old value.
extern "C" int VLIBCBdbConfSyncTimeGet(BdbHandle *pDb, int *pTime)
{
    if (!pTime) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    int32_t value = 0;
    if (vemo::BdbGetInt32(pDb, BDB_KEY_SYNC_TIME, strlen(BDB_KEY_SYNC_TIME), &value) != 0) return -1;
    *pTime = value;
    return 0;
}
