// Writes one register of a 9705 chip (its command bits and value): bit
// 0x100 is the write strobe, active low.
#include "vemo_ebox.h"

#include <initializer_list>

#include "private/vemo_log.h"

extern "C" int ebox_9705_write_gpio(EBOX_HANDLE *pHandle, unsigned int word)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    unsigned int c = word | 0x300u;
    for (unsigned int w : {c, c & ~0x100u, c}) {
        if (!ebox_gpio_cmd_write(pHandle->szGpioPath, w)) {
            VEMO_SET_ERR(VLIBERR_STEP_FAILED);
            return 0;
        }
    }
    return 1;
}
