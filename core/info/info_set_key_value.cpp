// VLIBCINFOSetKeyValue: writes one setting of /etc/vemoinfo.conf under its lock.
#include <string.h>

#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"

extern "C" int VLIBCINFOSetKeyValue(const char *szKey, const char *szValue)
{
    if (!szKey || !szValue) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // One line per setting: a line break would start another key.
    if (!*szKey || strpbrk(szKey, "=\r\n") || strpbrk(szValue, "\r\n")) {
        VEMO_LOG("refused key [%s] or its value: line break or '=' in it", szKey);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::LockBits lock(FILE_LOCK_VEMOINFO, FILE_LOCK_EXCLUSIVE, 5);
    if (!lock.held()) return -1;
    int set = VLIBCFileSetKeyValue(VLIBC_INFO_CONF, szKey, szValue, VLIBC_INFO_PAIR_FORMAT);
    int released = lock.Release();
    return set == 1 && released == 0 ? 0 : -1;
}
