// afputil_time_machine_get: the name of the Time Machine share.
#include <stdio.h>

#include "private/vemo_log.h"
#include "shares/vemo_timemachine.h"
#include "vemo_afp_time_machine.h"

// Returns 1 with the share name in szBuf, 0 with an empty string when none is set, and -1 on
// failure. The name is read into a local buffer first, so it can be measured against the caller's
// size.
extern "C" int afputil_time_machine_get(char *szBuf, int size)
{
    if (!szBuf || size <= 0) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char share[AFP_TIME_MACHINE_SHARE_SIZE];
    int ret = vemo::afp::ReadTimeMachineShare(share, sizeof share);
    if (ret < 0) {
        VEMO_LOG("Failed to VLIBCFileGetKeyValue 'time_machine_share', errno=0x%X", VLIBCErrorStateCode());
        return -1;
    }
    if (ret == 0) {
        szBuf[0] = '\0';
        VEMO_LOG_PRI(LOG_DEBUG, "key time_machine_share is not found");
        return 0;
    }
    // A cut name would be the name of another share.
    if (snprintf(szBuf, static_cast<size_t>(size), "%s", share) >= size) {
        szBuf[0] = '\0';
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return 1;
}
