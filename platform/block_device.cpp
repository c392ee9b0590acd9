/*
 * Answers size and read requests on an open descriptor; the two-argument size call takes the
 * status with fstat and passes it to its overload, where a regular file answers with st_size and
 * anything else with the ioctl.
 */
#include "private/vemo_io.h"
#include "platform/block_device.h"

#include <errno.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vemo::platform {

int BlockDeviceSize64(int fd, uint64_t *bytes)
{
    if (!bytes) {
        errno = EINVAL;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    return BlockDeviceSize64(fd, st, bytes);
}

int BlockDeviceSize64(int fd, const struct stat &st, uint64_t *bytes)
{
    if (!bytes) {
        errno = EINVAL;
        return -1;
    }
    if (S_ISREG(st.st_mode)) {
        *bytes = static_cast<uint64_t>(st.st_size);
        return 0;
    }
    // The local keeps *bytes untouched when the ioctl fails.
    uint64_t size = 0;
    if (ioctl(fd, BLKGETSIZE64, &size) != 0) return -1;
    *bytes = size;
    return 0;
}

ssize_t BlockDeviceRead(int fd, void *buf, size_t len, off_t offset) { return PreadFull(fd, buf, len, offset); }

}  // namespace vemo::platform
