// Whole reads and writes on a descriptor.
#include <errno.h>
#include <unistd.h>

#include "private/vemo_io.h"

namespace vemo {
namespace {

// With positioned false the descriptor's own position is used (read/write), else offset (pread/pwrite).
ssize_t ReadLoop(int fd, void *buf, size_t size, bool positioned, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        char *at = static_cast<char *>(buf) + done;
        // After a partial transfer the rest goes behind what has arrived: with size 10 and 4 bytes
        // done, 6 more are asked for at buf + 4, and a positioned read moves its offset by 4 too.
        ssize_t n =
            !positioned ? ::read(fd, at, size - done) : ::pread(fd, at, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes already read are not reported on failure, though an unpositioned read has
            // moved the descriptor past them.
            return -1;
        }
        // End of file is no error: the caller gets a count below size, or 0.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Unlike ReadLoop, a partial transfer is never a success here; false may still leave the first
// part written.
bool WriteLoop(int fd, const void *buf, size_t size, bool positioned, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        const char *at = static_cast<const char *>(buf) + done;
        ssize_t n = !positioned ? ::write(fd, at, size - done)
                                : ::pwrite(fd, at, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that takes nothing would repeat forever, and it sets no errno of its own, so one
        // is supplied.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

ssize_t ReadFull(int fd, void *buf, size_t size) { return ReadLoop(fd, buf, size, false, 0); }

ssize_t PreadFull(int fd, void *buf, size_t size, off_t offset) { return ReadLoop(fd, buf, size, true, offset); }

bool WriteFull(int fd, const void *buf, size_t size) { return WriteLoop(fd, buf, size, false, 0); }

bool PwriteFull(int fd, const void *buf, size_t size, off_t offset) { return WriteLoop(fd, buf, size, true, offset); }

}  // namespace vemo
