// VEMOMTDILock: locks or unlocks a whole MTD partition.
#include <errno.h>

#include "platform/mtd_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/mtd/vemo_mtd.h"
#include "updater/boot/mtd/vemo_mtd_internal.h"

// Opens the partition, takes its size from the device and sends one lock or unlock request for the
// range from offset 0 over that size. Both directions share the error path, so its log text names
// both.
extern "C" int VEMOMTDILock(const char *szDevice, int lock)
{
    if (!szDevice) {
        VEMO_LOGF("parameter error");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::platform::MtdInfo info;
    vemo::UniqueFd fd = vemo::mtd::OpenWithInfo(VEMO_HERE, szDevice, &info);
    if (!fd.valid()) return -1;
    vemo::platform::MtdRange whole = {0, info.size};
    // Only exactly 1 locks; 0, 2 or -1 all unlock.
    int rc = lock == 1 ? vemo::platform::MtdLock(fd.get(), whole) : vemo::platform::MtdUnlock(fd.get(), whole);
    if (rc != 0) {
        VEMO_LOG("Could not lock/unlock MTD device: %s, errno = %d\n", szDevice, errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    return 0;
}
