// Reads one register of a 9705 chip: bit 0x200 of the command is the read
// strobe, active low.
#include "vemo_ebox.h"

#include <stdlib.h>

#include "platform/pm_gpio.h"
#include "private/vemo_log.h"

extern "C" int ebox_9705_read_gpio(EBOX_HANDLE *pHandle, unsigned int reg, unsigned int *pValue)
{
    if (!pHandle || !pValue) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    unsigned int c = (pHandle->GpioCmdGet ? pHandle->GpioCmdGet(pHandle, reg) : reg) | 0x300u;
    if (!ebox_gpio_cmd_write(pHandle->szGpioPath, c)) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return 0;
    }
    if (!ebox_gpio_cmd_write(pHandle->szGpioPath, c & ~0x200u)) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return 0;
    }
    char szValue[32];
    if (vemo::platform::PmGpioRead(pHandle->szGpioPath, szValue, sizeof szValue) < 0 || !*szValue) {
        // The strobe goes high again, so the chip is not left latched.
        ebox_gpio_cmd_write(pHandle->szGpioPath, c);
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return 0;
    }
    unsigned int value = static_cast<unsigned int>(strtoul(szValue, nullptr, 16));
    if (!ebox_gpio_cmd_write(pHandle->szGpioPath, c)) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return 0;
    }
    *pValue = value;
    return 1;
}
