// space_device_size_get: the size in bytes of the device under a space.
#include <fcntl.h>

#include "vemo_by_name_allowed.h"
#include "platform/block_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_space.h"
#include "vlibc_error.h"

// Opens the device read-only and asks the platform layer for its size. *pullSize is written only
// on success, so an earlier value survives a failure, and callers must test the return value
// rather than look for a size of zero.
extern "C" int space_device_size_get(const char *szDevice, uint64_t *pullSize)
{
    if (!szDevice || !pullSize) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::UniqueFd fd(vemo::spaces::DeviceOpen(szDevice, O_RDONLY));
    if (!fd.valid()) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    uint64_t size = 0;
    if (vemo::platform::BlockDeviceSize64(fd.get(), &size) != 0) {
        VEMO_LOG("Failed to get size of device : %s , errno = %m", szDevice);
        return -1;
    }
    *pullSize = size;
    return 0;
}
