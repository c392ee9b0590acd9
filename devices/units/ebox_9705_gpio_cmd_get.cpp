// The command bits of a 9705 register (16 to 30), 255 for any other.
#include "vemo_ebox.h"

extern "C" unsigned int ebox_9705_gpio_cmd_get(EBOX_HANDLE *, unsigned int reg)
{
    unsigned int idx = reg - 16u;
    return idx < 15u ? idx << 10 : EBOX_GPIO_CMD_NONE;
}
