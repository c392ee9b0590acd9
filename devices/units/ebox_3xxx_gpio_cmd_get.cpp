// The read command of a 3726/3826 register: its number from bit 7 up.
#include "vemo_ebox.h"

extern "C" unsigned int ebox_3xxx_gpio_cmd_get(EBOX_HANDLE *, unsigned int reg) { return reg << 7; }
