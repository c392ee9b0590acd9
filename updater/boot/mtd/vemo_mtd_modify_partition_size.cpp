// VEMOMTDModifyPartitionSize: moves or resizes an MTD partition (the storage
// kernel's request 'M' 22).
#include <errno.h>

#include "platform/mtd_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/mtd/vemo_mtd.h"
#include "updater/boot/mtd/vemo_mtd_internal.h"

// Opens the partition's device and passes the new start and size to the kernel in one request. The
// current geometry is not needed, so only OpenDevice is used and no info is read.
extern "C" int VEMOMTDModifyPartitionSize(const char *szDevice, uint32_t start, uint32_t size)
{
    if (!szDevice) {
        VEMO_LOGF("parameter error");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::UniqueFd fd = vemo::mtd::OpenDevice(VEMO_HERE, szDevice);
    if (!fd.valid()) return -1;
    // The second number is a length, not an end: start 0x40000 with size 0x20000 gives the range
    // up to 0x60000.
    if (vemo::platform::MtdSetPartition(fd.get(), {start, size}) != 0) {
        VEMO_LOG("Failed to set the mtd info of %s by ioctl, errno = %d\n", szDevice, errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    return 0;
}
