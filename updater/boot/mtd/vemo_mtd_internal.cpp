// The opening steps shared by the MTD device functions.
#include "updater/boot/mtd/vemo_mtd_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <syslog.h>

#include "private/vemo_log.h"

namespace vemo::mtd {

// pos is the position of the calling function, so the log names that function and not this helper.
// The caller must test the result with valid().
vemo::UniqueFd OpenDevice(vemo::SourcePos pos, const char *szDevice)
{
    vemo::UniqueFd fd(open(szDevice, O_RDWR | O_CLOEXEC));
    if (!fd.valid()) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to open mtd device %s, errno = %d", pos.func, pos.line, szDevice, errno);
        VEMO_SET_ERR(VLIBERR_OPEN);
    }
    return fd;
}

bool ReadInfo(vemo::SourcePos pos, int fd, const char *szDevice, vemo::platform::MtdInfo *info)
{
    if (vemo::platform::MtdGetInfo(fd, info) == 0) return true;
    VEMO_LOG_RAW(LOG_ERR, "%s(%d): Could not get MTD device info for %s, errno = %d", pos.func, pos.line, szDevice,
                 errno);
    VEMO_SET_ERR(VLIBERR_SYSCALL);
    return false;
}

// info is filled only when the returned descriptor is valid; after a failed open it is not
// touched.
vemo::UniqueFd OpenWithInfo(vemo::SourcePos pos, const char *szDevice, vemo::platform::MtdInfo *info)
{
    vemo::UniqueFd fd = OpenDevice(pos, szDevice);
    // Returning an empty descriptor lets callers test both steps with one valid(); the opened one
    // is closed as fd goes out of scope.
    if (fd.valid() && !ReadInfo(pos, fd.get(), szDevice, info)) return vemo::UniqueFd();
    return fd;
}

}  // namespace vemo::mtd
