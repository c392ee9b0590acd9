// VEMOCopyFileCopyFd: copies bytes between two descriptors in 8 MiB chunks,
// in the kernel where both sides allow it.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <new>

#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vlibc_error.h"

namespace {

void ReadFailed(int err)
{
    if (err == EIO || err == EBADF) VEMO_SET_ERR(VLIBERR_NO_DEVICE);
    else if (err == EFAULT) VEMO_SET_ERR(VLIBERR_PERMISSION);
    else {
        VEMO_LOG("Unable to readfile, errno=%d(%s)", err, strerror(err));
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
    }
}

void WriteFailed(int err)
{
    if (err == EIO || err == EBADF) VEMO_SET_ERR(VLIBERR_NO_DEVICE);
    else if (err == EFAULT) VEMO_SET_ERR(VLIBERR_PERMISSION);
    else if (err == ENOSPC) VEMO_SET_ERR(VLIBERR_NO_SPACE);
    else if (err == EDQUOT) VEMO_SET_ERR(VLIBERR_QUOTA);
    else {
        VEMO_LOG("Unable to writefile, errno=%d(%s)", err, strerror(err));
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
    }
}

// Whether copy_file_range refused the pair of descriptors (another file
// system, a kind of file or a kernel without it): read and write do it.
bool KernelCopyRefused(int err)
{
    return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP || err == EBADF;
}

// One chunk of `want` bytes copied in the kernel. The bytes copied (fewer
// only at the end of the source), or -1 with the error state set; -2 when
// the kernel refuses the pair before any byte (`first` call only).
ssize_t KernelChunk(int fdIn, int fdOut, size_t want, bool first)
{
    size_t got = 0;
    while (got < want) {
        ssize_t n = copy_file_range(fdIn, nullptr, fdOut, nullptr, want - got, 0);
        if (n < 0 && errno == EINTR) continue;
        // Some file systems copy nothing where they cannot: a source that
        // gives 0 bytes at its start goes through read and write.
        if (first && got == 0 && (n == 0 || (n < 0 && KernelCopyRefused(errno)))) return -2;
        if (n < 0) {
            WriteFailed(errno);
            return -1;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// One chunk through the buffer. The bytes copied (fewer only at the end of
// the source), or -1 with the error state set.
ssize_t BufferChunk(int fdIn, int fdOut, char *buf, size_t want)
{
    ssize_t got;
    do got = read(fdIn, buf, want);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        ReadFailed(errno);
        return -1;
    }
    for (ssize_t off = 0; off < got;) {
        ssize_t put = write(fdOut, buf + off, static_cast<size_t>(got - off));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            WriteFailed(errno);
            return -1;
        }
        if (put == 0) {
            VEMO_SET_ERR(VLIBERR_COPY);
            return -1;
        }
        off += put;
    }
    return got;
}

}  // namespace

extern "C" int VEMOCopyFileCopyFd(int fdIn, int fdOut, uint64_t cbSize, VEMO_COPY_PROGRESS_FN pfnProgress,
                                  VEMO_COPY_CANCEL_FN pfnCancel)
try {
    if (fdIn < 0 || fdOut < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::unique_ptr<char[]> buf;
    bool kernel = true;
    uint64_t done = 0;
    while (cbSize > 0) {
        if (pfnCancel && pfnCancel() != 0) {
            VEMO_SET_ERR(VLIBERR_CANCELLED);
            return -1;
        }
        size_t want = cbSize < VEMO_COPY_BUFFER_SIZE ? static_cast<size_t>(cbSize) : VEMO_COPY_BUFFER_SIZE;
        ssize_t got = kernel ? KernelChunk(fdIn, fdOut, want, done == 0) : -2;
        if (got == -2) {
            kernel = false;
            if (!buf) buf.reset(new (std::nothrow) char[VEMO_COPY_BUFFER_SIZE]);
            if (!buf) {
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                return -1;
            }
            got = BufferChunk(fdIn, fdOut, buf.get(), want);
        }
        if (got < 0) return -1;
        if (got == 0) break;
        cbSize -= static_cast<uint64_t>(got);
        done += static_cast<uint64_t>(got);
        if (pfnProgress) pfnProgress(static_cast<uint64_t>(got), done);
        // A kernel chunk falls short only at the end of the source.
        if (kernel && static_cast<size_t>(got) < want) break;
    }
    return 0;
}
VEMO_GUARD_END(-1)
