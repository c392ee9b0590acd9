// raid_ioctl_size: the size in bytes of an open array.
#include <errno.h>

#include "platform/md_device.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

// Asks the driver for the size and clears the output both before the query and after a failure, so
// a caller that ignores the -1 reads 0. ENODEV is reported as its own error code and is not
// logged, unlike other failures.
extern "C" int raid_ioctl_size(int fd, uint64_t *pullSize)
{
    if (!VEMO_ARG_OK(NULL != pullSize, 0)) return -1;
    *pullSize = 0;
    if (vemo::platform::MdGetSize64(fd, pullSize) != 0) {
        *pullSize = 0;
        if (errno == ENODEV) {
            VEMO_SET_ERR(VLIBERR_NO_DEVICE);
        } else {
            VEMO_LOG("Failed to ioctl for raid size, errno=%m");
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        }
        return -1;
    }
    return 0;
}
