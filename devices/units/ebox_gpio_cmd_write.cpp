// Writes one command word to a chip's gpio attribute.
#include "vemo_ebox.h"

#include "platform/pm_gpio.h"

extern "C" int ebox_gpio_cmd_write(const char *szGpioPath, unsigned int word)
{
    if (!szGpioPath) return 0;
    return vemo::platform::PmGpioWrite(szGpioPath, word) == 0 ? 1 : 0;
}
