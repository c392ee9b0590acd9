/*
 * Returns 1 if a device can be opened and its size read, 0 if either fails, and -1 only for a null
 * path.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>

#include "platform/block_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_disk_info.h"

extern "C" int disk_is_exist(const char *szDevPath)
{
    if (!szDevPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::UniqueFd fd(open(szDevPath, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        // ENXIO is the ordinary sign of an absent device, so it is not logged.
        if (errno != ENXIO) VEMO_LOG("Failed to open %s, errno=%m", szDevPath);
        return 0;
    }
    uint64_t bytes = 0;
    if (vemo::platform::BlockDeviceSize64(fd.get(), &bytes) != 0) {
        VEMO_LOG("Failed to ioctl %s, errno=%m", szDevPath);
        return 0;
    }
    return 1;
}
