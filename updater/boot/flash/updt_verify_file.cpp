// UPDTVerifyFile: compares a flash partition with the image written to it.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "updater/boot/flash/updt_flash_internal.h"

namespace {

constexpr char kLogName[] = "UPDTVerifyFile";

}  // namespace

extern "C" int UPDTVerifyFile(const char *szImage, const char *szDevice, size_t cbCount, size_t cbChunk,
                            UpdtProgress *pProgress)
{
    if (!szImage || !szDevice || cbCount == 0 || cbChunk == 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return vemo::Guarded(-1, [&]() -> int {
        vemo::UniqueFd in = vemo::flash::OpenLogged(kLogName, szImage, O_RDONLY, VEMO_HERE);
        if (!in.valid()) return -1;
        vemo::UniqueFd dev = vemo::flash::OpenLogged(kLogName, szDevice, O_RDONLY, VEMO_HERE);
        if (!dev.valid()) return -1;
        std::vector<char> want(cbChunk), have(cbChunk);
        uint64_t compared = 0;
        while (compared < cbCount) {
            size_t len = static_cast<size_t>(std::min<uint64_t>(cbChunk, cbCount - compared));
            errno = 0;
            ssize_t n = vemo::ReadFull(in.get(), want.data(), len);
            if (n < 0) {
                int e = errno;
                VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) read file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, kLogName, szImage, e, strerror(e));
                VEMO_SET_ERR(VLIBERR_READ);
                return -1;
            }
            if (n == 0) break;
            ssize_t m = vemo::ReadFull(dev.get(), have.data(), static_cast<size_t>(n));
            if (m != n) {
                int e = m < 0 ? errno : EIO;
                VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) read file [%s] error: (%d) %s.", __FILE_NAME__, __LINE__, kLogName, szDevice, e, strerror(e));
                VEMO_SET_ERR(VLIBERR_READ);
                return -1;
            }
            if (memcmp(want.data(), have.data(), static_cast<size_t>(n)) != 0) {
                VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) compare file [%s] vs [%s] error at offset 0x%lld", __FILE_NAME__, __LINE__, kLogName, szImage, szDevice,
                               static_cast<long long>(compared));
                VEMO_SET_ERR(VLIBERR_BAD_DATA);
                return -1;
            }
            compared += static_cast<uint64_t>(n);
            if (pProgress) {
                pProgress->ullDoneBytes += static_cast<uint64_t>(n);
                vemo::flash::WriteProgress(*pProgress);
            }
        }
        if (compared != cbCount) {
            int e = errno;
            VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) read file [%s] only %lld bytes, %lld bytes needed: (%d) %s.", __FILE_NAME__, __LINE__, kLogName, szImage,
                           static_cast<long long>(compared), static_cast<long long>(cbCount), e,
                           strerror(e));
            VEMO_SET_ERR(VLIBERR_READ);
            return -1;
        }
        return 0;
    });
}
