// Files that root keeps under fixed names in folders every local user may
// write (/tmp, /run): markers, tables, status and progress files, caches.
// Anyone may put something at such a name first: a link to a file of their
// choosing, a hard link to one, a FIFO that blocks whoever opens it, or a
// file of their own with the content they want root to believe. So a file
// there counts only when it is root's own regular file with a single link
// that neither its group nor others may write. A reader ignores anything
// else (with a log line); a writer removes it and makes the file anew.
//
// Every open is O_NOFOLLOW | O_NONBLOCK and then judged by fstat on the
// descriptor, so the file judged is the file used.
#ifndef VEMO_PRIVATE_FIXED_FILE_H
#define VEMO_PRIVATE_FIXED_FILE_H

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "private/vemo_fd.h"

namespace vemo {

// True for the status of a file root may trust at a fixed name: a regular
// file, owned by root, one link, no write bit for group or others.
bool FixedFileTrusted(const struct stat &st);

// Opens what has the name now (open's `flags` as given) and its status into
// *st. A regular file whose last link went between the open and the look
// (another writer renamed its new file over the name) is not what has the
// name, nor a plant: the name is opened again. An invalid descriptor with
// open's errno (EIO when fstat fails).
UniqueFd OpenLinkedFile(const char *path, int flags, struct stat *st);

// Opens the file for reading (`access` O_RDWR: to change it in place). An
// invalid descriptor with errno ENOENT when nothing has the name; anything
// that is not a trusted file is logged ("... is not root's own file,
// ignored") and gives errno EPERM.
UniqueFd FixedFileOpenRead(const char *path, int access = O_RDONLY);

// The same as a stdio stream for reading (NULL as above); the caller
// closes it (vemo::UniqueFile).
FILE *FixedFileFopenRead(const char *path);

// True when a trusted file has the name (for markers whose presence is
// their meaning); anything else there is logged and counts as absent.
bool FixedFileExists(const char *path);

// Opens the file for writing: `flags` is O_WRONLY or O_RDWR, with O_APPEND
// or O_TRUNC as wanted. A trusted file is opened as it is (and emptied for
// O_TRUNC); anything else at the name is removed, logged, and the file is
// made anew, exclusively, with exactly `mode` (which must give group and
// others no write bit). An invalid descriptor on failure (logged, errno
// set).
UniqueFd FixedFileOpenWrite(const char *path, int flags, mode_t mode);

// True when the folder that holds `path` lets others than root and this
// process's user change its entries (a write bit for group or others, as
// /tmp has, or another owner), or cannot be examined: a name there may
// have been put by anyone.
bool FolderOthersMayWrite(const char *path);

// A name for an open descriptor ("/proc/self/fd/N") for the calls that only
// take a path: it opens the very file the descriptor holds, whatever name
// is at the original path by then.
std::string DescriptorPath(int fd);

// The same name for a program this process starts (RunCommand closes all
// but the standard descriptors in the child, so /proc/self/fd names nothing
// there): "/proc/<this pid>/fd/N", valid while this process holds `fd`.
std::string ChildDescriptorPath(int fd);

// True for a name made by DescriptorPath: it stands for an open file, not
// for an entry that could be removed or replaced.
bool IsDescriptorPath(const char *path);

// The path the kernel gives for what the descriptor holds (what the link
// /proc/self/fd/N names): empty with errno set when it cannot be read.
std::string DescriptorRealPath(int fd);

// Opens the file a name made by DescriptorPath stands for, with `flags`
// (plus O_CLOEXEC | O_NOCTTY). Any other name fails with EINVAL. Invalid on
// failure, errno set.
UniqueFd DescriptorPathOpen(const char *path, int flags);

}  // namespace vemo

#endif
