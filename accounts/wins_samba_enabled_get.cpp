// wins_samba_enabled_get: is the file service ("runsamba") enabled?
#include <strings.h>

#include "vemo_samba_state.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"

// Reads the key under the shared lock and accepts only "yes", in any case. A lock that can't be
// had or a missing key reads as disabled, so 0 can also mean unknown.
extern "C" int wins_samba_enabled_get(void)
{
    if (VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_SHARED, 10) != 0) return 0;
    char value[20] = "";
    int enabled = VLIBCFileGetKeyValue("/etc/vemoinfo.conf", "runsamba", value, sizeof value, 0) > 0 &&
                  strcasecmp(value, "yes") == 0;
    VLIBCFileUnlock(FILE_LOCK_VEMOINFO);
    return enabled ? 1 : 0;
}
