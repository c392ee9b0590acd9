// VEMOMTDErasePartition: erases a whole MTD partition.
#include <errno.h>
#include <fcntl.h>

#include "platform/mtd_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/vemo_mtd.h"

// Opens the device, asks the driver for its size and erases that whole span in one request. Every
// failure sets the library error and returns -1, and the descriptor closes itself on each return.
extern "C" int VEMOMTDErasePartition(const char *szDevice)
{
    if (!szDevice) {
        VEMO_LOGF("parameter error");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::UniqueFd fd(open(szDevice, O_RDWR | O_CLOEXEC));
    if (!fd.valid()) {
        VEMO_LOGF("fail to open mtd device %s, errno = %d", szDevice, errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    vemo::platform::MtdInfo info;
    if (vemo::platform::MtdGetInfo(fd.get(), &info) != 0) {
        VEMO_LOGF("Could not get MTD device info for %s, errno = %d", szDevice, errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    // The range starts at offset 0 and is info.size long: a size of 0x40000 covers bytes 0 to
    // 0x3FFFF.
    if (vemo::platform::MtdErase(fd.get(), {0, info.size}) != 0) {
        VEMO_LOG("Could not erase MTD device: %s, errno = %d\n", szDevice, errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    return 0;
}
