// VEMOCopyFileCopyFd: copies bytes between two descriptors in 8 MiB chunks.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <new>

#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vlibc_error.h"

namespace {

// Takes errno as an argument, so the value the failed call left is the one that is mapped and
// logged, whatever happens to errno in between.
void ReadFailed(int err)
{
    if (err == EIO || err == EBADF) VEMO_SET_ERR(VLIBERR_NO_DEVICE);
    else if (err == EFAULT) VEMO_SET_ERR(VLIBERR_PERMISSION);
    else {
        VEMO_LOG("Unable to readfile, errno=%d(%s)", err, strerror(err));
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
    }
}

// Maps like ReadFailed, with two more cases that only a write meets: a full volume and a used-up
// quota.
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

}  // namespace

// Copies from the current position of fdIn to that of fdOut, so the caller places both beforehand.
// cbSize is an upper limit: a source that ends earlier ends the copy with 0. After a failure or a
// cancel the bytes already written stay in fdOut.
extern "C" int VEMOCopyFileCopyFd(int fdIn, int fdOut, uint64_t cbSize, VEMO_COPY_PROGRESS_FN pfnProgress,
                                  VEMO_COPY_CANCEL_FN pfnCancel)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (fdIn < 0 || fdOut < 0) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        // The nothrow form gives a null pointer, so a lack of memory gets its own error code
        // instead of an exception.
        std::unique_ptr<char[]> buf(new (std::nothrow) char[VEMO_COPY_BUFFER_SIZE]);
        if (!buf) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        uint64_t done = 0;
        while (cbSize > 0) {
            // Polled once before each chunk, so a cancel waits at most for the chunk in progress.
            if (pfnCancel && pfnCancel() != 0) {
                VEMO_SET_ERR(VLIBERR_CANCELLED);
                return -1;
            }
            size_t want = cbSize < VEMO_COPY_BUFFER_SIZE ? static_cast<size_t>(cbSize) : VEMO_COPY_BUFFER_SIZE;
            ssize_t got;
            do got = read(fdIn, buf.get(), want);
            while (got < 0 && errno == EINTR);
            if (got < 0) {
                ReadFailed(errno);
                return -1;
            }
            if (got == 0) break;
            // A write may take fewer bytes than offered, so the rest is offered again from off
            // until the whole chunk is out.
            for (ssize_t off = 0; off < got;) {
                ssize_t put = write(fdOut, buf.get() + off, static_cast<size_t>(got - off));
                if (put < 0 && errno == EINTR) continue;
                if (put < 0) {
                    WriteFailed(errno);
                    return -1;
                }
                // A write that takes nothing without an error would keep this loop running
                // forever, so it counts as a failure.
                if (put == 0) {
                    VEMO_SET_ERR(VLIBERR_COPY);
                    return -1;
                }
                off += put;
            }
            cbSize -= static_cast<uint64_t>(got);
            done += static_cast<uint64_t>(got);
            // The callback gets the size of this chunk and the total so far. For 20 MiB read in
            // full chunks the calls are 8 and 8, 8 and 16, 4 and 20 MiB.
            if (pfnProgress) pfnProgress(static_cast<uint64_t>(got), done);
        }
        return 0;
    });
}
