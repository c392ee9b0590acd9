// Native attributes and the resource-fork view of files on HFS+ volumes.
//
// On a real hfsplus mount attribute names pass to the kernel unchanged; a
// stock Linux kernel refuses names without a namespace prefix, so
// EOPNOTSUPP is retried with the hfsplus driver's "osx." prefix, which
// listings drop again. The fork is the file <file>/rsrc that the driver
// resolves through the file.
//
// On a mount that the emulation's file of fs_magic.h calls hfsplus, an
// attribute <name> is the file's extended attribute user.vemo.hfs.<name>
// and the fork is user.vemo.hfs.rsrc (a missing one reads as an empty fork).
//
// All calls follow symbolic links and answer like the Linux calls they
// stand for: a count or 0, or -1 with errno.
#ifndef VEMO_PLATFORM_HFS_NATIVE_H
#define VEMO_PLATFORM_HFS_NATIVE_H

#include <stddef.h>
#include <sys/types.h>

namespace vemo::platform {

// listxattr: NUL-terminated names; size 0 asks for the size needed.
ssize_t HfsListXattr(const char *path, char *list, size_t size);
ssize_t HfsGetXattr(const char *path, const char *name, void *value, size_t size);
int HfsSetXattr(const char *path, const char *name, const void *value, size_t size, int flags);

// The fork's length (-1 with ENOENT when the fork view does not exist).
ssize_t HfsForkSize(const char *path);
// Reads the whole fork into `buf` (at most `size` bytes); the count read.
ssize_t HfsForkRead(const char *path, void *buf, size_t size);
// Replaces the fork by `size` bytes.
int HfsForkWrite(const char *path, const void *data, size_t size);

}  // namespace vemo::platform

#endif
