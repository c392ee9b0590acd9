// The model key (Unique) of a chip.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

// Looks the key up in the handle's info file; a buffer under 32 bytes is refused before any read.
extern "C" int ebox_host_info_device_unique_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf)
{
    if (!pHandle || !szBuf || cbBuf < 32) return 0;
    if (!ebox_pm_info_get("Unique", pHandle->szInfoPath, szBuf, cbBuf)) {
        VEMO_LOG("Failed to get Unique of host %u", pHandle->hostNo);
        return 0;
    }
    return 1;
}
