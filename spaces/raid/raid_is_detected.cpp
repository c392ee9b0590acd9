// raid_is_detected: whether the md driver knows an array.
#include <fcntl.h>

#include "vemo_by_name_allowed.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

// Opens the device read-only and lets raid_ioctl_info decide: 1 when it answers, 0 when the driver
// reports no such device, -1 for anything else. A device that cannot be opened gives -1, not 0.
extern "C" int raid_is_detected(const char *szMdPath)
{
    if (!VEMO_ARG_OK(NULL != szMdPath, 0)) return -1;
    vemo::UniqueFd fd(vemo::spaces::DeviceOpen(szMdPath, O_RDONLY));
    if (fd.get() < 0) {
        VEMO_LOG("Failed to open %s, errno=%m", szMdPath);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    RAID_ARRAY_INFO info{};
    if (raid_ioctl_info(fd.get(), &info) == 0) return 1;
    // Depends on raid_ioctl_info setting this code for ENODEV alone.
    return VLIBCErrorStateCode() == VLIBERR_NO_DEVICE ? 0 : -1;
}
