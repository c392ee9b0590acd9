// Whether a chip lists disks (slot of every chip handle).
#include "vemo_ebox.h"

extern "C" int ebox_host_info_has_device(EBOX_HANDLE *pHandle)
{
    if (!pHandle) return 0;
    char szList[128];
    return ebox_pm_info_get("vemo_device_list", pHandle->szInfoPath, szList, sizeof szList);
}
