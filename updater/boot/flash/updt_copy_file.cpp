// UPDTCopyFile: writes an image onto a flash partition.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "platform/mtd_device.h"
#include "private/vemo_fd.h"
#include "updater/boot/flash/updt_flash_internal.h"

// Copies cbCount bytes of an image to a device by opening both and letting EachImageChunk pass
// pieces of the image to a callback that writes them. The first piece that fails stops the copy
// with -1. Nothing is erased here: the caller has to erase the partition beforehand, as TryOnce
// does.
extern "C" int UPDTCopyFile(const char *szImage, const char *szDevice, size_t cbCount, size_t cbChunk,
                            UpdtProgress *pProgress)
try {
    const char *const self = __func__;  // in the chunk callback below __func__ is its own
    if (!szImage || !szDevice || cbCount == 0 || cbChunk == 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Only the image is refused when it is a link; the device path is opened without that
    // restriction.
    vemo::UniqueFd in = vemo::flash::OpenLogged(__func__, szImage, O_RDONLY | O_NOFOLLOW, VEMO_HERE);
    if (!in.valid()) return -1;
    vemo::UniqueFd out = vemo::flash::OpenLogged(__func__, szDevice, O_WRONLY, VEMO_HERE);
    if (!out.valid()) return -1;
    return vemo::flash::EachImageChunk(
        __func__, in.get(), szImage, cbCount, cbChunk, pProgress,
        [&](const char *data, size_t n, uint64_t) {
            ssize_t w = vemo::platform::MtdWrite(out.get(), data, n);
            if (w == static_cast<ssize_t>(n)) return true;
            // A short write counts as a failure too, but sets no errno, so it is reported as no
            // space left.
            int e = w < 0 ? errno : ENOSPC;
            VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) write file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, self, szDevice,
                         e, strerror(e));
            VEMO_SET_ERR(VLIBERR_WRITE);
            return false;
        },
        VEMO_HERE);
}
VEMO_GUARD_END(-1)
