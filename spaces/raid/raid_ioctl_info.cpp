// raid_ioctl_info: the md driver's array information of an open array.
#include <errno.h>
#include <string.h>

#include "platform/md_device.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

// Fetches the driver's answer into a local record and copies it out only on success, so a failed
// call leaves the caller's record untouched. ENODEV gets its own error code because
// raid_is_detected reads that code as "no array here".
extern "C" int raid_ioctl_info(int fd, RAID_ARRAY_INFO *pArrayInfo)
{
    if (!VEMO_ARG_OK(NULL != pArrayInfo, 0)) return -1;
    vemo::platform::MdArrayInfo info{};
    if (vemo::platform::MdGetArrayInfo(fd, &info) != 0) {
        if (errno == ENODEV) {
            VEMO_SET_ERR(VLIBERR_NO_DEVICE);
        } else {
            VEMO_LOG("Failed to ioctl for raid status, errno=%m");
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        }
        return -1;
    }
    // The records are copied byte for byte, so their fields must also keep the same order; the
    // assertion compares only the sizes.
    static_assert(sizeof info == sizeof *pArrayInfo);
    memcpy(pArrayInfo, &info, sizeof info);
    return 0;
}
