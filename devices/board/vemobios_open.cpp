// Opens the BIOS device.
#include "vemo_autopower.h"

#include <fcntl.h>

extern "C" int vemobios_open(void) { return open(VEMO_BIOS_DEVICE, O_RDWR | O_CLOEXEC); }
