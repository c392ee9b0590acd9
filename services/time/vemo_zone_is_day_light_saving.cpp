// VEMOZoneIsDayLightSaving: whether the zone is marked as observing
// daylight saving (UTC of /etc/sysconfig/clock).
#include <strings.h>

#include "private/vemo_log.h"
#include "vemo_time.h"
#include "vlibc_file.h"

extern "C" int VEMOZoneIsDayLightSaving(int *pOn)
{
    if (!pOn) {
        VEMO_LOG_RAW(LOG_ERR, "%s: parameter error", __func__);
        return -1;
    }
    *pOn = 0;
    char szValue[64] = "";
    if (VLIBCFileGetKeyValue(VEMO_CLOCK_CONF, "UTC", szValue, sizeof szValue, 0) <= 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s: fail to get UTC", __func__);
        return -1;
    }
    if (strcasecmp(szValue, "true") == 0) *pOn = 1;
    return 0;
}
