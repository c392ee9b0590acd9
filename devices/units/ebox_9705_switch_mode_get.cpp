// The mode switch of a 9705 unit: bit 0 of register 19.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_9705_switch_mode_get(EBOX_HANDLE *pHandle)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return GatedBit(pHandle, -2, 19, 0, VEMO_HERE);
}
