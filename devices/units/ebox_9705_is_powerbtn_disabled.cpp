// Whether the power button of a 9705 unit is disabled: bit 5 of register 20.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_9705_is_powerbtn_disabled(EBOX_HANDLE *pHandle)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return GatedBit(pHandle, 0, 20, 5, VEMO_HERE);
}
