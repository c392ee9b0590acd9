// The EMID of a chip: "0" on a unit's master.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_host_info_device_emid_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf)
{
    if (!pHandle || !szBuf || cbBuf < 32) return 0;
    if (!ebox_pm_info_get("EMID", pHandle->szInfoPath, szBuf, cbBuf)) {
        VEMO_LOG("Failed to get EMID of host %u", pHandle->hostNo);
        return 0;
    }
    return 1;
}
