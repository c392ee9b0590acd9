// Whether a 9705 unit is on: bit 5 of register 18 (the input value is not
// used).
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_9705_is_power_on(EBOX_HANDLE *pHandle, const unsigned int *)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return GatedBit(pHandle, 1, 18, 5, VEMO_HERE);
}
