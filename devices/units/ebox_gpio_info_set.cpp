// Writes a chip's output word through the handle, under the host's
// semaphore when asked.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_gpio_info_set(EBOX_HANDLE *pHandle, unsigned int word, int blLock)
{
    if (!pHandle) return 0;
    if (!pHandle->WriteGpio) {
        VEMO_SET_ERR(VLIBERR_EBOX_NO_OPERATION);
        return 0;
    }
    if (blLock && !Take(pHandle)) {
        VEMO_LOG("Wait fail");
        return 0;
    }
    int ret = pHandle->WriteGpio(pHandle, word) ? 1 : 0;
    if (!ret) VEMO_LOG("Write GPIO fail");
    if (blLock && !Give(pHandle)) VEMO_LOG("Signal fail");
    return ret;
}
