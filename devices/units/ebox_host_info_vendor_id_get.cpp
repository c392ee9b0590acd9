// The vendorid key of a chip (slot of every chip handle).
#include "vemo_ebox.h"

extern "C" int ebox_host_info_vendor_id_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf)
{
    if (!pHandle || !szBuf || cbBuf < 1) return 0;
    return ebox_pm_info_get("vendorid", pHandle->szInfoPath, szBuf, cbBuf);
}
