// VEMOUSBDevGetInfo: one USB device by its node name.
#include "vemo_usb.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"

extern "C" int VEMOUSBDevGetInfo(const char *szDevName, USB_DEV_INFO *pInfo)
try {
    if (!szDevName) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const std::string path = std::string("/dev/") + szDevName;
    int fd = vemo::EntryOpen(path.c_str(), O_RDONLY).release();
    // A card reader without a card answers ENOMEDIUM: nothing to tell.
    if (fd < 0 && errno == ENOMEDIUM) return -1;
    if (fd >= 0) close(fd);

    int busNum = 0, devNum = 0;
    if (VEMOUSBIGetNumByName(szDevName, &busNum, &devNum) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s: get devnum & busnum for [%s]", "VEMOUSBDevGetInfo", szDevName);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return usb_dev_get_info(szDevName, pInfo, busNum, devNum);
}
VEMO_GUARD_END(-1)
