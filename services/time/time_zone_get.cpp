// time_zone_get: the box's time-zone setting.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_time.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"

namespace {

// Reads the timezone key into a local buffer and copies it out, while time_zone_get wraps that in
// a shared lock. *pLength is set before the size check, so a caller can pass null and 0 to learn
// the length first and then call again.
int GetZone(char *szBuf, int size, int *pLength)
{
    if ((size != 0 && !szBuf) || size < 0 || !pLength) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char szValue[256] = "";
    int length = VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "timezone", szValue, sizeof szValue, 0);
    *pLength = length;
    if (length <= 0) return -1;
    if (!szBuf && size == 0) return 0;
    if (size < length) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    // Copies length bytes and adds no ending zero of its own, so the caller finds the end of the
    // text by *pLength.
    memcpy(szBuf, szValue, static_cast<size_t>(length));
    return 0;
}

}  // namespace

extern "C" int time_zone_get(char *szBuf, int size, int *pLength)
{
    if (VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_SHARED, 5) != 0) {
        VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
        return -1;
    }
    int ret = GetZone(szBuf, size, pLength);
    if (VLIBCFileUnlock(FILE_LOCK_VEMOINFO) != 0) {
        VEMO_SET_ERR(VLIBERR_UNLOCK);
        return -1;
    }
    return ret;
}
