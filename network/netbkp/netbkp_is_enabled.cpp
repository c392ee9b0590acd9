// netbkp_is_enabled: whether the network backup service is enabled.
#include <strings.h>

#include "private/vemo_lock_bits.h"
#include "vemo_netbkp.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"

extern "C" int netbkp_is_enabled(void)
{
    vemo::LockBits lock(FILE_LOCK_VEMOINFO, FILE_LOCK_SHARED, 3);
    if (!lock.held()) return 0;
    char value[20] = "";
    int got = VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "runnetbkp", value, sizeof value, 0);
    lock.Release();
    return got > 0 && strcasecmp(value, "yes") == 0 ? 1 : 0;
}
