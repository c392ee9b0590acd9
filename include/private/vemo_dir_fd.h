// Working inside folders that other users may write (a share and its
// @eaDir, the per-file attribute folders): every name there may be swapped
// for a link, a file or another folder between two calls that use it. So
// root opens each folder once, never through a link it did not put itself,
// and then acts on the descriptor (openat, mkdirat, renameat, unlinkat,
// fchmod, fchown), so the folder it checked is the folder it changes.
#ifndef VEMO_PRIVATE_DIR_FD_H
#define VEMO_PRIVATE_DIR_FD_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "private/vemo_fd.h"

namespace vemo {

// Opens the folder at `path` (absolute, or relative to the working folder)
// one component at a time with O_NOFOLLOW. A symbolic link on the way is
// followed only when only root could have put it there: the link and the
// folder holding it are root's, the folder gives no one else write or is
// sticky (as /tmp is, where nobody can rename another's entry), and it is
// not on a USB or eSATA volume (a disk brought to the box has the owners
// and modes its maker gave it). Anything else fails with errno ELOOP (a
// link), ENOTDIR or the open's own errno.
UniqueFd DirOpenNoFollow(const char *path);

// Opens the folder that holds `path` as DirOpenNoFollow does and gives the
// last component in *name. Fails (errno EINVAL) for a path without one
// ("", "/", a name ending in "/", ".", "..").
UniqueFd DirOpenParent(const char *path, std::string *name);

// Makes the folder `name` in `dirFd` with exactly `mode` (the umask does
// not count) and opens it O_NOFOLLOW: the folder opened is checked to be a
// folder, and one just made to be this process's own, before fchmod. An
// existing real folder counts as made when `existingOk` (its mode is left
// as it is; *made is false); a link or file at the name fails (errno
// EEXIST). Invalid on failure, errno set.
UniqueFd DirMakeAt(int dirFd, const char *name, mode_t mode, bool existingOk, bool *made = nullptr);

// DirMakeAt for a path ("dir/" counts as "dir"): the folder that holds it
// is opened as DirOpenParent does.
UniqueFd DirMakePath(const char *path, mode_t mode, bool existingOk, bool *made = nullptr);

// Copies the regular file `srcName` of `srcDir` (opened O_NOFOLLOW |
// O_NONBLOCK, anything but a regular file refused with EINVAL) to
// `dstName` in `dstDir` (a file with a second name, in a folder others may
// write, is refused with EMLINK unless it belongs to the copy's user, the
// `owner` or else the caller, and is not root's: a hard link someone put
// there): the bytes go to a new file made O_EXCL beside it, which then
// replaces whatever had the name (a planted link included: the
// link is replaced, never written through). The new file gets `mode`, or the
// source's permission bits for (mode_t)-1; its owner is the caller, or
// `owner` and `group` where they are not -1 (as a copy into a file that
// was there keeps that file's owner). 0, or -1 with errno set and nothing
// left behind.
int FileCopyAt(int srcDir, const char *srcName, int dstDir, const char *dstName, mode_t mode = (mode_t)-1,
               uid_t owner = (uid_t)-1, gid_t group = (gid_t)-1);

// Opens the file or folder at `path`, its folders reached as DirOpenParent
// does and the last name opened with `flags` plus O_NOFOLLOW | O_NONBLOCK
// | O_NOCTTY | O_CLOEXEC (so a FIFO never blocks), and keeps it only when
// it is a regular file or a folder (else EINVAL; a link at the name
// ELOOP); O_NONBLOCK is taken off again unless `flags` has it. Its status
// goes to *st when wanted. Invalid on failure, errno set.
UniqueFd OpenNoFollowPath(const char *path, int flags, struct stat *st = nullptr);

// Removes `name` in `dirFd` and, when it is a folder, all it holds: each
// folder is opened O_NOFOLLOW and emptied through its descriptor, so a link
// met on the way is removed itself, never followed. Nothing at the name
// counts as removed. 0, or -1 with errno set (what could be removed is
// gone); folders nested deeper than 64 are not entered (ELOOP).
int TreeRemoveAt(int dirFd, const char *name);

// Opens `name` in `dirFd` with O_NOFOLLOW and `flags` and checks that it is
// the file `expected` describes (device and inode), as after a rename: what
// was put at the name since is refused (errno ESTALE). Invalid on failure.
UniqueFd FileOpenSameAt(int dirFd, const char *name, const struct stat &expected, int flags);

// Renames `from` to `to`, each reached through the folder that holds it as
// DirOpenParent does, and opens what was moved at its new name with `flags`
// as FileOpenSameAt does: the entry `from` had (its status taken without
// following a link before the rename, given in *moved when wanted) is the
// one opened, never what someone put at `to` after the rename (errno
// ESTALE, ELOOP for a link). 0 with *fd open; -1 when nothing was moved
// (errno of the failed step); 1 when it was moved but could not be opened
// (errno set, *fd invalid).
int RenameAndOpen(const char *from, const char *to, int flags, UniqueFd *fd, struct stat *moved = nullptr);

// The calls for the few places that must name a path (a share's root, a
// file root keeps at a fixed name): the folder that holds `path` is opened
// as DirOpenParent does, so no link another user made is followed on the
// way, and the call acts on the last component inside that folder, never
// following a link there either.

// fstatat AT_SYMLINK_NOFOLLOW: 0, or -1 with errno set.
int EntryStat(const char *path, struct stat *st);

// unlinkat with `flags` (AT_REMOVEDIR for an empty folder): a link at the
// name is removed itself. 0, or -1 with errno set.
int EntryRemove(const char *path, int flags = 0);

// TreeRemoveAt of the name in the folder that holds it: a link at the name
// or inside is removed itself. Nothing there, or no folder on the way,
// counts as removed. 0, or -1 with errno set.
int EntryRemoveTree(const char *path);

// renameat between the two held folders. 0, or -1 with errno set.
int EntryRename(const char *from, const char *to);

// openat with `flags` plus O_NOFOLLOW | O_NOCTTY | O_CLOEXEC (and `mode`
// for O_CREAT): a link at the name fails with ELOOP. Open O_NONBLOCK where
// a FIFO could be met; see OpenRegularNoFollowAt for a regular file only.
// Invalid on failure, errno set.
UniqueFd EntryOpen(const char *path, int flags, mode_t mode = 0);

// fchmod of the regular file or folder at the name, opened O_NOFOLLOW |
// O_NONBLOCK (a FIFO never blocks): a link there fails with ELOOP,
// anything else that is neither with EINVAL. 0, or -1 with errno set.
int EntryChmod(const char *path, mode_t mode);

// Holds what `path` names, for fstat, fstatfs or its canonical name: a
// folder opened as DirOpenNoFollow opens it (root's links followed),
// anything else opened O_PATH in the folder that holds it, a link there not
// followed. Invalid on failure, errno set.
UniqueFd EntryHold(const char *path);

// The canonical form of what EntryHold holds for `path`: empty with errno
// set when it cannot be held.
std::string EntryRealPath(const char *path);

}  // namespace vemo

#endif
