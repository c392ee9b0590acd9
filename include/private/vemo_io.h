// Whole reads and writes on a descriptor, retried on EINTR and short counts.
#ifndef VEMO_PRIVATE_IO_H
#define VEMO_PRIVATE_IO_H

#include <sys/types.h>

#include <cstddef>

namespace vemo {

// Reads until `size` bytes are in or the end of the file; the count read, or
// -1 on an error (errno set).
ssize_t ReadFull(int fd, void *buf, size_t size);

// Reads until `size` bytes are in or the end, at `offset` (pread).
ssize_t PreadFull(int fd, void *buf, size_t size, off_t offset);

// Writes all `size` bytes; false on an error (errno set).
bool WriteFull(int fd, const void *buf, size_t size);

// Writes all `size` bytes at `offset` (pwrite).
bool PwriteFull(int fd, const void *buf, size_t size, off_t offset);

}  // namespace vemo

#endif
