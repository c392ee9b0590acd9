// VLIBCBdbConfSyncTimeSet: records the time of the last rebuild.
#include <string.h>

#include "vemo_bdb.h"
#include "vlibc_bdb.h"

extern "C" int VLIBCBdbConfSyncTimeSet(BdbHandle *pDb, int time)
{
    return vemo::BdbSetInt32(pDb, BDB_KEY_SYNC_TIME, strlen(BDB_KEY_SYNC_TIME), time);
}
