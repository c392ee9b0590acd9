// wins_samba_enabled_get: is the file service ("runsamba") enabled?
#include <strings.h>

#include "private/vemo_lock_bits.h"
#include "vemo_samba_state.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"

// Reads "runsamba" under the shared info lock and compares it with "yes" regardless of case. A
// lock that is not obtained or a missing key also counts as disabled.
extern "C" int wins_samba_enabled_get(void)
{
    vemo::LockBits lock(FILE_LOCK_VEMOINFO, FILE_LOCK_SHARED, 10);
    if (!lock.held()) return 0;
    char value[20] = "";
    int enabled =
        VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "runsamba", value, sizeof value, 0) > 0 && strcasecmp(value, "yes") == 0;
    lock.Release();
    return enabled ? 1 : 0;
}
