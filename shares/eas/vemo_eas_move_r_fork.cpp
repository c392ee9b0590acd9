// VEMOEASMoveRFork: moves a stream's resource fork in place.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_eas.h"
#include "vemo_eas_format.h"

namespace {

// One chunk from `from` to `to`: 1 moved, 0 the end of the file was reached,
// -1 failed.
int MoveChunk(int fd, std::vector<unsigned char> &buf, uint64_t from, uint64_t to, uint32_t cb)
{
    ssize_t cRead = vemo::PreadFull(fd, buf.data(), cb, static_cast<off_t>(from));
    if (cRead < 0) {
        syslog(LOG_ERR, "%s:%d(%s) failed to read, cRead=%d, cToRead=%d, reason=%s.\n", __FILE_NAME__, __LINE__,
               "EASMoveRFork", static_cast<int>(cRead), static_cast<int>(cb), strerror(errno));
        return -1;
    }
    // Nothing was read, so the source starts at or behind the end of the file and there is nothing
    // to write.
    if (cRead == 0) return 0;
    if (!vemo::PwriteFull(fd, buf.data(), static_cast<size_t>(cRead), static_cast<off_t>(to))) {
        syslog(LOG_ERR, "%s:%d(%s) failed to write, reason=%s.\n", __FILE_NAME__, __LINE__, "EASMoveRFork",
               strerror(errno));
        return -1;
    }
    // A short read still moves the bytes it got, then reports the end of the file.
    return static_cast<uint32_t>(cRead) == cb ? 1 : 0;
}

// Copies chunk by chunk through one buffer, choosing the direction by which way the fork moves,
// since the old and new ranges may overlap. The caller has ruled out an empty fork and equal
// offsets.
int EASMoveRFork(int fd, uint64_t newOffset, uint64_t oldOffset, uint32_t cbFork)
{
    std::vector<unsigned char> buf(cbFork < vemo::eas::kForkChunk ? cbFork : vemo::eas::kForkChunk);
    if (newOffset > oldOffset) {
        struct stat st;
        if (fstat(fd, &st) != 0) return -1;
        // Grows the file to the fork's new end if it is shorter, and never cuts it; the added
        // bytes read as zeros.
        if (static_cast<uint64_t>(st.st_size) < newOffset + cbFork &&
            ftruncate(fd, static_cast<off_t>(newOffset + cbFork)) != 0)
            return -1;
        // From the end toward the start: the source is not overwritten
        // before it was read.
        for (uint32_t left = cbFork; left > 0;) {
            uint32_t cb = left < vemo::eas::kForkChunk ? left : vemo::eas::kForkChunk;
            // Subtracted before the move, so left is the chunk's start: 10 bytes in chunks of 4 go
            // as 4 at 6, 4 at 2, then 2 at 0.
            left -= cb;
            // A result of 0 does not stop this loop, as the chunks nearer the start may still hold
            // data.
            if (MoveChunk(fd, buf, oldOffset + left, newOffset + left, cb) < 0) return -1;
        }
        return 0;
    }
    // The fork moves toward the start, so going forward each write lands on bytes that were read
    // already or lie before the source.
    for (uint32_t done = 0; done < cbFork;) {
        uint32_t cb = cbFork - done < vemo::eas::kForkChunk ? cbFork - done : vemo::eas::kForkChunk;
        int rc = MoveChunk(fd, buf, oldOffset + done, newOffset + done, cb);
        if (rc < 0) return -1;
        // Later chunks lie still further out, so there is nothing left to read.
        if (rc == 0) break;
        done += cb;
    }
    return 0;
}

}  // namespace

extern "C" int VEMOEASMoveRFork(EAS_HANDLE *pHandle, uint32_t newOffset, uint32_t oldOffset, uint32_t cbFork)
{
    if (!pHandle || pHandle->fd < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Leaves before any file access, and so also guarantees a buffer of at least one byte.
    if (cbFork == 0 || newOffset == oldOffset) return 0;
    if (EASMoveRFork(pHandle->fd, newOffset, oldOffset, cbFork) != 0) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    return 0;
}
