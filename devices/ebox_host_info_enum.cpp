// The list of expansion units.
// Placeholder: answers as a box without expansion units.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_host_info_enum(EBOX_HOST_INFO **ppList)
{
    if (!ppList) return -1;
    VEMO_LOG("%s is not built yet; no expansion units", __func__);
    return 0;
}
