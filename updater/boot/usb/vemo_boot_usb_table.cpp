// The boot images of a USB-boot model.
#include "updater/boot/usb/vemo_boot.h"

extern "C" const PATCHINFO gVemoBootUsbTable[VEMO_BOOT_USB_ROWS] = {
    {"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
    {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
    {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 0},
};
