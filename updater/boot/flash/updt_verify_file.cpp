// UPDTVerifyFile: compares a flash partition with the image written to it.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "updater/boot/flash/updt_flash_internal.h"

namespace {

}  // namespace

// Walks the image in chunks with EachImageChunk and, in the callback, reads the same number of
// bytes from the device and compares them. The device is read in sequence from its start, so both
// sides stay at the same offset only while each chunk is read in full. A failed read sets
// VLIBERR_READ and a difference VLIBERR_BAD_DATA, which lets the caller tell them apart.
extern "C" int UPDTVerifyFile(const char *szImage, const char *szDevice, size_t cbCount, size_t cbChunk,
                              UpdtProgress *pProgress)
try {
    const char *const self = __func__;  // in the chunk callback below __func__ is its own
    if (!szImage || !szDevice || cbCount == 0 || cbChunk == 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // An image path that ends in a symbolic link is refused; the device path may be one.
    vemo::UniqueFd in = vemo::flash::OpenLogged(__func__, szImage, O_RDONLY | O_NOFOLLOW, VEMO_HERE);
    if (!in.valid()) return -1;
    vemo::UniqueFd dev = vemo::flash::OpenLogged(__func__, szDevice, O_RDONLY, VEMO_HERE);
    if (!dev.valid()) return -1;
    // One buffer serves all chunks, so no chunk may be longer than cbChunk.
    std::vector<char> have(cbChunk);
    return vemo::flash::EachImageChunk(
        __func__, in.get(), szImage, cbCount, cbChunk, pProgress,
        [&](const char *want, size_t n, uint64_t offset) {
            ssize_t m = vemo::ReadFull(dev.get(), have.data(), n);
            if (m != static_cast<ssize_t>(n)) {
                // A short read leaves no errno: if 1000 of 4096 bytes arrive, m is 1000 and EIO is
                // logged.
                int e = m < 0 ? errno : EIO;
                VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) read file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, self,
                             szDevice, e, strerror(e));
                VEMO_SET_ERR(VLIBERR_READ);
                return false;
            }
            if (memcmp(want, have.data(), n) == 0) return true;
            VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) compare file [%s] vs [%s] error at offset 0x%lld", __FILE_NAME__, __LINE__,
                         self, szImage, szDevice, static_cast<long long>(offset));
            VEMO_SET_ERR(VLIBERR_BAD_DATA);
            return false;
        },
        VEMO_HERE);
}
VEMO_GUARD_END(-1)
