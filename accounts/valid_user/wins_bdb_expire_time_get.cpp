// wins_bdb_expire_time_get: the "#VEMO@EXPIRE@TIME" record of a cache file.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_accounts.h"
#include "vemo_valid_user.h"

// Reads the time stored under a fixed key; on failure wins_bdb_is_need_to_rebuild looks at the
// error code left behind.
extern "C" int wins_bdb_expire_time_get(BdbHandle *pDb, uint32_t *pTime)
try {
    if (!VEMO_ARG_OK(NULL != pDb && NULL != pTime, 0)) return -1;
    // sizeof counts the key's terminating null as well.
    return vemo::accounts::GetU32(pDb, std::string_view(VEMO_BDB_KEY_EXPIRE_TIME, sizeof VEMO_BDB_KEY_EXPIRE_TIME),
                                  *pTime)
               ? 0
               : -1;
}
VEMO_GUARD_END(-1)
