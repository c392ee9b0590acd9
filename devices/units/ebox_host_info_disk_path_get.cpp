// The vemo_device_list key of a chip (slot of every chip handle).
#include "vemo_ebox.h"

extern "C" int ebox_host_info_disk_path_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf)
{
    if (!pHandle || !szBuf || cbBuf < 128) return 0;
    return ebox_pm_info_get("vemo_device_list", pHandle->szInfoPath, szBuf, cbBuf);
}
