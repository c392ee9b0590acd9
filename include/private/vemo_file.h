// Plain file work shared by every folder: a whole-file read with a size
// limit, a regular file opened without following a link, the test for a
// path at or below a folder, and the sync of a file's folder.
#ifndef VEMO_PRIVATE_FILE_H
#define VEMO_PRIVATE_FILE_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "private/vemo_fd.h"

namespace vemo {

// Reads what is left of the open descriptor into `out` (replacing what it
// held), retrying on EINTR and short counts. False with errno set on a read
// error, or EFBIG when the file holds more than `limit` bytes (`out` is
// then cleared).
bool ReadWholeFd(int fd, std::string &out, size_t limit = SIZE_MAX);

// The same for the file at `path`, opened for reading (links followed):
// false with the open's errno when it cannot be opened.
bool ReadWholeFile(const char *path, std::string &out, size_t limit = SIZE_MAX);

// Opens `path` with `flags` (an access mode with O_TRUNC, O_APPEND or
// O_NONBLOCK as wanted, never O_CREAT) plus O_NOFOLLOW | O_NOCTTY |
// O_CLOEXEC, and keeps it only when fstat finds a regular file: a symbolic
// link at the name fails with ELOOP, anything else that is not a regular
// file with EINVAL (or with the open's own errno, as EISDIR for a folder
// opened for writing). A FIFO never blocks the open: it is made with
// O_NONBLOCK, which is taken off again unless `flags` has it. The file's
// status goes to *st when wanted. Invalid on failure, errno set.
UniqueFd OpenRegularNoFollow(const char *path, int flags, struct stat *st = nullptr);

// The same for `name` in the folder `dirFd`.
UniqueFd OpenRegularNoFollowAt(int dirFd, const char *name, int flags, struct stat *st = nullptr);

// True when the canonical `path` is `folder` or lies below it ("/" holds
// every absolute path); a trailing '/' of either is ignored, and an empty
// one of either is never at or below anything. Text only: the caller
// resolves links and "." or ".." first.
bool PathIsAtOrBelow(std::string_view path, std::string_view folder);

// Syncs the folder that holds `path` (the current folder for a bare name),
// so that a rename into it or a name made in it survives a power cut.
// False with errno set when the folder cannot be opened or synced.
bool SyncFolderOf(const char *path);

}  // namespace vemo

#endif
