// Whether a chip's host is in error handling (slot of every chip handle).
#include "vemo_ebox.h"

#include <string.h>

#include "private/vemo_log.h"

extern "C" int ebox_host_info_error_process_get(EBOX_HANDLE *pHandle, int *pInError)
{
    if (!pHandle || !pInError) return 0;
    *pInError = 0;
    char szValue[256];
    if (!ebox_pm_info_get("error_handle", pHandle->szInfoPath, szValue, sizeof szValue)) return 0;
    if (strncmp(szValue, "no", 2) == 0) return 1;
    if (strncmp(szValue, "yes", 3) == 0) {
        *pInError = 1;
        return 1;
    }
    VEMO_LOG("value of [%s] is [%s]. Not right", "error_handle", szValue);
    return 0;
}
