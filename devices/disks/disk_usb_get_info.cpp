/*
 * Gives the size of a disk, named without "/dev/", in whole units of 2^20 bytes. The shift rounds
 * down, so 1048575 bytes give 0 with success.
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "platform/block_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_disk_info.h"

extern "C" int disk_usb_get_info(const char *szDevName, unsigned long long *pullSizeMB)
{
    if (!szDevName || !pullSizeMB) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    *pullSizeMB = 0;
    // The size was zeroed just above, so a failed open or size query leaves the caller with 0.
    const std::string path = std::string("/dev/") + szDevName;
    vemo::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        VEMO_SET_ERR(VLIBERR_IO);
        return -1;
    }
    uint64_t bytes = 0;
    if (vemo::platform::BlockDeviceSize64(fd.get(), &bytes) != 0) {
        VEMO_SET_ERR(VLIBERR_IO);
        return -1;
    }
    *pullSizeMB = bytes >> 20;
    return 0;
}
