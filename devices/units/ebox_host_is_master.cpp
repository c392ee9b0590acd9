// Whether a host record is the master chip of its unit.
#include "vemo_ebox.h"

#include <string.h>

extern "C" int ebox_host_is_master(EBOX_HOST_INFO *pHost)
{
    if (!pHost) return 0;
    char szEmid[32];
    if (!ebox_host_info_device_emid_get(&pHost->handle, szEmid, sizeof szEmid)) return 0;
    return strcmp(szEmid, "0") == 0 ? 1 : 0;
}
