// Reads one register of a 3726/3826 chip: the read command, then the gpio
// key.
#include "vemo_ebox.h"

#include <stdlib.h>

#include "platform/pm_gpio.h"
#include "private/vemo_log.h"

extern "C" int ebox_3xxx_read_gpio(EBOX_HANDLE *pHandle, unsigned int reg, unsigned int *pValue)
{
    // Register 0 is refused here; ebox_3xxx_write_gpio passes that number to GpioCmdGet for its
    // own command.
    if (!pHandle || !pValue || reg == 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    // With ebox_3xxx_gpio_cmd_get, register 4 becomes 0x200; without a hook the number is sent as
    // it is.
    unsigned int cmd = pHandle->GpioCmdGet ? pHandle->GpioCmdGet(pHandle, reg) : reg;
    if (!ebox_gpio_cmd_write(pHandle->szGpioPath, cmd)) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return 0;
    }
    char szValue[32];
    // The key answers for the register selected by the write above, so no other command may come
    // between the two.
    if (vemo::platform::PmGpioRead(pHandle->szGpioPath, szValue, sizeof szValue) < 0 || !*szValue) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return 0;
    }
    *pValue = static_cast<unsigned int>(strtoul(szValue, nullptr, 16));
    return 1;
}
