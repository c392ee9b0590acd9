/*
 * Reads one 512-byte sector of a device into the caller's buffer, which must have room for 512
 * bytes. The device may be given as "sda" or "/dev/sda". Sectors count in units of 512 bytes
 * whatever the disk's own block size, so sector 2 starts at byte 1024.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>

#include <string>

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
    const std::string path = strncmp(szDev, "/dev/", 5) == 0 ? szDev : std::string("/dev/") + szDev;

    vemo::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        VEMO_LOGF("failed to open device [%s] (errno = %d)", path.c_str(), errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    // The offset is 64-bit: every sector of a large disk can be read.
    const off_t offset = static_cast<off_t>(sector) * 512;
    ssize_t n = vemo::platform::BlockDeviceRead(fd.get(), pBuf, 512, offset);
    // A short read fails too, as the buffer would be only partly filled. errno has a meaning only
    // after a negative result, so a short read logs 0.
    if (n != 512) {
        VEMO_LOGF("failed to read device [%s] (errno = %d)", path.c_str(), n < 0 ? errno : 0);
        VEMO_SET_ERR(VLIBERR_IO);
        return -1;
    }
    return 0;
}
