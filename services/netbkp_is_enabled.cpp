// netbkp_is_enabled: whether the network backup service is enabled.
#include <strings.h>

#include "vemo_system.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"

// Reads the setting under a shared lock. A lock failure, a missing value or anything but "yes" in
// any case gives 0, so errors look like disabled.
extern "C" int netbkp_is_enabled(void)
{
    if (VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_SHARED, 3) != 0) return 0;
    char value[20] = "";
    int got = VLIBCFileGetKeyValue("/etc/vemoinfo.conf", "runnetbkp", value, sizeof value, 0);
    VLIBCFileUnlock(FILE_LOCK_VEMOINFO);
    return got > 0 && strcasecmp(value, "yes") == 0 ? 1 : 0;
}
