// VEMOMTDILock: locks or unlocks a whole MTD partition.
#include <errno.h>
#include <fcntl.h>

#include "platform/mtd_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/vemo_mtd.h"

// Opens the device, takes its size from the driver and applies one lock or unlock request to the
// full span. A failure at any step sets the library error and returns -1; the descriptor is closed
// on every path.
extern "C" int VEMOMTDILock(const char *szDevice, int lock)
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
    vemo::platform::MtdRange whole = {0, info.size};
    // Only the exact value 1 locks. Any other value unlocks, so 0, 2 and -1 all take the second
    // branch, and a caller must not pass a general non-zero flag to lock.
    int rc = lock == 1 ? vemo::platform::MtdLock(fd.get(), whole)
                       : vemo::platform::MtdUnlock(fd.get(), whole);
    if (rc != 0) {
        VEMO_LOG("Could not lock/unlock MTD device: %s, errno = %d\n", szDevice, errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    return 0;
}
