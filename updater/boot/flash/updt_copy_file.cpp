// UPDTCopyFile: writes an image onto a flash partition.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "platform/mtd_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "updater/boot/flash/updt_flash_internal.h"

namespace {
constexpr char kLogName[] = "UPDTCopyFile";
}  // namespace

extern "C" int UPDTCopyFile(const char *szImage, const char *szDevice, size_t cbCount, size_t cbChunk,
                            UpdtProgress *pProgress)
{
    if (!szImage || !szDevice || cbCount == 0 || cbChunk == 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return vemo::Guarded(-1, [&]() -> int {
        vemo::UniqueFd in = vemo::flash::OpenLogged(kLogName, szImage, O_RDONLY, VEMO_HERE);
        if (!in.valid()) return -1;
        vemo::UniqueFd out = vemo::flash::OpenLogged(kLogName, szDevice, O_WRONLY, VEMO_HERE);
        if (!out.valid()) return -1;
        std::vector<char> buf(cbChunk);
        uint64_t copied = 0;
        while (copied < cbCount) {
            size_t want = static_cast<size_t>(std::min<uint64_t>(cbChunk, cbCount - copied));
            errno = 0;
            ssize_t n = vemo::ReadFull(in.get(), buf.data(), want);
            if (n == 0) break;
            if (n < 0) {
                int e = errno;
                VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) read file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, kLogName, szImage, e, strerror(e));
                VEMO_SET_ERR(VLIBERR_READ);
                return -1;
            }
            ssize_t w = vemo::platform::MtdWrite(out.get(), buf.data(), static_cast<size_t>(n));
            if (w != n) {
                int e = w < 0 ? errno : ENOSPC;
                VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) write file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, kLogName, szDevice, e, strerror(e));
                VEMO_SET_ERR(VLIBERR_WRITE);
                return -1;
            }
            copied += static_cast<uint64_t>(n);
            if (pProgress) {
                pProgress->ullDoneBytes += static_cast<uint64_t>(n);
                vemo::flash::WriteProgress(*pProgress);
            }
        }
        // Fewer bytes than planned leave the partition without its image.
        if (copied != cbCount) {
            int e = errno;
            VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) read file [%s] only %lld bytes, %lld bytes needed: (%d) %s.", __FILE_NAME__, __LINE__, kLogName, szImage,
                           static_cast<long long>(copied), static_cast<long long>(cbCount), e,
                           strerror(e));
            VEMO_SET_ERR(VLIBERR_READ);
            return -1;
        }
        return 0;
    });
}
