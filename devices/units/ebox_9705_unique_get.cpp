// The full model name of a 9705 chip.
#include "vemo_ebox.h"

#include <stdio.h>

#include "vemo_ebox_private.h"

using namespace vemo::ebox;

// Builds the name from the model prefix and the chip's Unique key, accepting only the listed
// models.
extern "C" int ebox_9705_unique_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    if (!szBuf || cbBuf == 0) return 0;
    char szUnique[32];
    if (!ebox_host_info_device_unique_get(pHandle, szUnique, sizeof szUnique)) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        // The buffer gets the unknown-model text here too, but with answer 0; a key that was read
        // yet is not listed answers 1.
        snprintf(szBuf, cbBuf, "%s", kUnknownModel);
        return 0;
    }
    if (IsOneOf(szUnique, {"ZK4B", "ZK12B", "ZK12BP"})) snprintf(szBuf, cbBuf, "%s%s", kModelPrefix, szUnique);
    else snprintf(szBuf, cbBuf, "%s", kUnknownModel);
    return 1;
}
