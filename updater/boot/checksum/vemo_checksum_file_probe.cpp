// VEMOChecksumFileProbe: the size and the sampled byte sum that a checksum
// entry lists for one file.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_io.h"
#include "private/vemo_fd.h"
#include "updater/boot/checksum/checksum_verify.h"

namespace {

// The fixed sample sums (and positions) of files without content.
constexpr int kBlockSum = 2552, kBlockPos = 117;
constexpr int kCharSum = 1814, kCharPos = 130;
constexpr int kFifoSum = 1824, kFifoPos = 51;
constexpr int kEmptySum = 2767;
constexpr long long kSample = 4;

}  // namespace

// *pPosition is read as well as written. The three outputs change only on success.
extern "C" int VEMOChecksumFileProbe(const char *szPath, int *pPosition, int *pSum, size_t *pSize)
{
    if (!szPath || !pPosition || !pSum || !pSize) return VEMO_CKSUM_ERR_BAD_ARG;
    struct stat st;
    // lstat keeps a link from being followed, so it is sampled as a link.
    if (lstat(szPath, &st) != 0) return VEMO_CKSUM_ERR_LSTAT;
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        *pSize = 0;
        if (S_ISBLK(st.st_mode)) *pSum = kBlockSum, *pPosition = kBlockPos;
        else if (S_ISCHR(st.st_mode)) *pSum = kCharSum, *pPosition = kCharPos;
        else *pSum = kFifoSum, *pPosition = kFifoPos;
        return VEMO_CKSUM_OK;
    }
    long long size = st.st_size;
    if (size == 0) {
        *pPosition = 0;
        *pSum = kEmptySum;
        *pSize = 0;
        return VEMO_CKSUM_OK;
    }
    // With size 100, position 110 means offset 10, and position 90 gives -10 and is refused below.
    // A negative position picks an offset from 0 to size - 1. Size is nonzero here, which the
    // modulo needs.
    long long offset = *pPosition < 0 ? rand() % size : (long long)*pPosition - size;
    if (offset < 0) return VEMO_CKSUM_ERR_NEG_OFFSET;
    if (S_ISLNK(st.st_mode)) {
        // A link's "sample" is its offset; its size is the target's length.
        *pSum = (int)offset;
        *pPosition = (int)offset;
        *pSize = (size_t)size;
        return VEMO_CKSUM_OK;
    }
    // If the name has become a link since lstat, the open fails; if it has become a FIFO, the open
    // does not hang.
    vemo::UniqueFd fd(open(szPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid()) return VEMO_CKSUM_ERR_OPEN;
    // Moves a window that reaches past the end back by four. With size 100, offset 98 becomes 94,
    // while 96 still fits and stays. Size 5 with offset 3 starts at 1, and files under four bytes
    // start at 0. An offset far behind the end stays there and fails in the read.
    if (offset + 3 >= size) offset = offset > 3 ? offset - kSample : (size >= kSample ? size - kSample : 0);
    if (lseek(fd.get(), (off_t)offset, SEEK_SET) == (off_t)-1) return VEMO_CKSUM_ERR_SEEK;
    // The zeros let a shorter file use the same four-byte sum: bytes that were not read add
    // nothing.
    unsigned char buf[kSample] = {0, 0, 0, 0};
    size_t want = (size_t)(size < kSample ? size : kSample);
    ssize_t got = vemo::ReadFull(fd.get(), buf, want);
    if (got != (ssize_t)want) return VEMO_CKSUM_ERR_READ;
    *pSum = buf[0] + buf[1] + buf[2] + buf[3];
    *pPosition = (int)offset;
    *pSize = (size_t)size;
    return VEMO_CKSUM_OK;
}
