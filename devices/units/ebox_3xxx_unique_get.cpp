// The full model name of a 3726/3826 chip.
#include "vemo_ebox.h"

#include <stdio.h>

#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_3xxx_unique_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf)
{
    if (!pHandle || !szBuf || cbBuf == 0) return 0;
    char szUnique[32];
    // A failed lookup and a model not in the list both give kUnknownModel and still return 1, so
    // the return value does not tell whether the model is known.
    if (ebox_host_info_device_unique_get(pHandle, szUnique, sizeof szUnique) &&
        IsOneOf(szUnique, {"ZK4A", "ZK4", "ZT5A", "ZT5B", "ZT5", "ZT12A", "ZK12AP", "ZK12A", "ZT2B"}))
        snprintf(szBuf, cbBuf, "%s%s", kModelPrefix, szUnique);
    else snprintf(szBuf, cbBuf, "%s", kUnknownModel);
    return 1;
}
