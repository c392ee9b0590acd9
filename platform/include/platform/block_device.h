// Block devices: the size request and sector reads. On a box they go to the
// disk; a regular file standing for a disk (a simulated box, a test image)
// answers with its own size and bytes.
#ifndef VEMO_PLATFORM_BLOCK_DEVICE_H
#define VEMO_PLATFORM_BLOCK_DEVICE_H

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace vemo::platform {

// BLKGETSIZE64: the size in bytes of the device open on `fd` into *bytes.
// 0, or -1 with errno set.
int BlockDeviceSize64(int fd, uint64_t *bytes);
// The same for a descriptor whose status `st` the caller has taken.
int BlockDeviceSize64(int fd, const struct stat &st, uint64_t *bytes);

// Reads up to `len` bytes at byte offset `offset` (64-bit). The number of
// bytes read, or -1 with errno set.
ssize_t BlockDeviceRead(int fd, void *buf, size_t len, off_t offset);

}  // namespace vemo::platform

#endif
