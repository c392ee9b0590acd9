// Writes the output word of a 3726/3826 chip whole.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_3xxx_write_gpio(EBOX_HANDLE *pHandle, unsigned int word)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    // The transform sees the plain output word; the command bits are added afterwards so that it
    // cannot alter them. With ebox_3xxx_gpio_cmd_get they are 0 for register 0.
    if (pHandle->GpioValueTransform) word = pHandle->GpioValueTransform(pHandle, word);
    if (pHandle->GpioCmdGet) word |= pHandle->GpioCmdGet(pHandle, 0);
    if (!ebox_gpio_cmd_write(pHandle->szGpioPath, word)) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return 0;
    }
    return 1;
}
