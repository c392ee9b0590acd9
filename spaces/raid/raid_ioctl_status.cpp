// raid_ioctl_status: the md driver's own verdict on an open array.
#include <errno.h>

#include "platform/md_device.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

// Turns the driver's numeric state into a RAID_STATUS_ constant: 0 is normal, 1 degraded, 2
// crashed. The output is written only when the call returns 0, so it must not be read after -1.
extern "C" int raid_ioctl_status(int fd, int *pStatus)
{
    if (!VEMO_ARG_OK(NULL != pStatus, 0)) return -1;
    int32_t status = 0;
    if (vemo::platform::MdGetArrayStatus(fd, &status) != 0) {
        if (errno == ENODEV) {
            VEMO_SET_ERR(VLIBERR_NO_DEVICE);
        } else {
            VEMO_LOG("Failed to ioctl for raid status, errno=%m");
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        }
        return -1;
    }
    switch (status) {
    case 0:
        *pStatus = RAID_STATUS_NORMAL;
        return 0;
    case 1:
        *pStatus = RAID_STATUS_DEGRADED;
        return 0;
    case 2:
        *pStatus = RAID_STATUS_CRASHED;
        return 0;
    default:
        // A number outside 0 to 2, say 3, is an error and not a guess at the nearest status.
        VEMO_LOG("unknown raid status, status=%d", status);
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }
}
