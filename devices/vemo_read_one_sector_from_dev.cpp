/*
 * Reads one 512-byte sector of a block device into the caller's buffer, which must have room for
 * all 512 bytes. The device is opened read-only for this one call, and UniqueFd closes it on
 * return.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>

#include "platform/block_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_disk_info.h"

extern "C" int VEMOReadOneSectorFromDev(const char *szDev, unsigned int sector, void *pBuf)
{
    if (!szDev || !pBuf) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char path[128];
    // "sda" and "/dev/sda" both end up as "/dev/sda".
    if (strncmp(szDev, "/dev/", 5) == 0)
        snprintf(path, sizeof path, "%s", szDev);
    else
        snprintf(path, sizeof path, "/dev/%s", szDev);

    vemo::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        VEMO_LOGF("failed to open device [%s] (errno = %d)", path, errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    // The offset is 64-bit: every sector of a large disk can be read.
    const off_t offset = static_cast<off_t>(sector) * 512;
    ssize_t n = vemo::platform::BlockDeviceRead(fd.get(), pBuf, 512, offset);
    if (n != 512) {
        // A short read counts as a failure too, but sets no errno, so 0 is logged.
        VEMO_LOGF("failed to read device [%s] (errno = %d)", path, n < 0 ? errno : 0);
        VEMO_SET_ERR(VLIBERR_IO);
        return -1;
    }
    return 0;
}
