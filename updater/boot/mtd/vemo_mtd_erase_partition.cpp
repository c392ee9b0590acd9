// VEMOMTDErasePartition: erases a whole MTD partition.
#include <errno.h>

#include "platform/mtd_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/mtd/vemo_mtd.h"
#include "updater/boot/mtd/vemo_mtd_internal.h"

// Opens the partition, reads its size from the device and erases from offset 0 over that whole
// size in one request. The size comes from the device, so the caller gives no range.
extern "C" int VEMOMTDErasePartition(const char *szDevice)
{
    if (!szDevice) {
        VEMO_LOGF("parameter error");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::platform::MtdInfo info;
    vemo::UniqueFd fd = vemo::mtd::OpenWithInfo(VEMO_HERE, szDevice, &info);
    // OpenWithInfo has already logged the failure and set the error, whether the open or the info
    // read failed.
    if (!fd.valid()) return -1;
    if (vemo::platform::MtdErase(fd.get(), {0, info.size}) != 0) {
        VEMO_LOG("Could not erase MTD device: %s, errno = %d\n", szDevice, errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    return 0;
}
