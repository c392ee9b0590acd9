// VEMOMTDGetDeviceInfo: the geometry of an MTD device (MEMGETINFO).
#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include "platform/mtd_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/mtd/vemo_mtd.h"

// Opens the device read-only, reads its info into a local record and copies that to the caller
// only on success. After a failed open or read the caller's buffer is all zeros; after a parameter
// error it is untouched.
extern "C" int VEMOMTDGetDeviceInfo(const char *szDevice, VEMOMTDInfo *pInfo, size_t cbInfo)
{
    if (!szDevice || !pInfo || cbInfo < VEMO_MTD_INFO_SIZE) {
        VEMO_LOGF("parameter error");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Clears all cbInfo bytes, not just the record: with cbInfo 40, the 8 bytes behind the 32-byte
    // record end up zero.
    memset(pInfo, 0, cbInfo);
    vemo::UniqueFd fd(open(szDevice, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        VEMO_LOGF("fail to open mtd device, errno = %d", errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    vemo::platform::MtdInfo info;
    if (vemo::platform::MtdGetInfo(fd.get(), &info) != 0) {
        VEMO_LOGF("fail to get mtd size, errno = %d", errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    memcpy(pInfo, &info, sizeof info);
    return 0;
}
