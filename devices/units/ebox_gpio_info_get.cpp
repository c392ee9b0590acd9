// Reads one chip register through the handle, under the host's semaphore
// when asked.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_gpio_info_get(unsigned int reg, EBOX_HANDLE *pHandle, unsigned int *pValue, int blLock)
{
    if (reg == 0 || !pHandle || !pValue) return 0;
    if (!pHandle->ReadGpio) {
        // Nothing was read: the caller must not use the value.
        VEMO_SET_ERR(VLIBERR_EBOX_NO_OPERATION);
        return 0;
    }
    if (blLock && !Take(pHandle)) {
        VEMO_LOG("Wait fail");
        return 0;
    }
    int ret = pHandle->ReadGpio(pHandle, reg, pValue) ? 1 : 0;
    if (!ret) VEMO_LOG("Read GPIO fail");
    if (blLock && !Give(pHandle)) VEMO_LOG("Signal fail");
    return ret;
}
