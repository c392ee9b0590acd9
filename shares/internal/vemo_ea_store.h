// Helpers of the attribute store's operations.
#ifndef VEMO_EA_STORE_H
#define VEMO_EA_STORE_H

#include <stdint.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_fd.h"

namespace vemo::ea {

// Longest path the store forms, its terminating NUL included.
inline constexpr size_t kPathMax = 4096;

// The path less one trailing '/'.
inline std::string DropSlash(const char *path)
{
    std::string s(path);
    if (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// The directory part (up to and including the last '/', "" without one).
inline std::string DirPart(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The base name (after the last '/', or the whole path).
inline std::string BasePart(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a file of the store. The store lies in folders users can write,
// where a link, a FIFO or a second name of another file may stand at any
// name: the file is opened in its folder (reached without a link a user
// put), never through a link nor waiting on a FIFO, and kept only when it
// is a regular file of one link (EMLINK for more, EINVAL for another kind).
// It is emptied for O_TRUNC only then. The descriptor, or -1 with errno.
int OpenStoreFile(const char *path, int flags);

// Copies `s` into the caller's buffer, which the caller checked is large
// enough.
void CopyOut(const std::string &s, char *buf);

// The effective user is root while the object lives (when it was not
// already). Ok() is false when root could not be assumed.
class RootScope {
public:
    RootScope();
    ~RootScope();
    RootScope(const RootScope &) = delete;
    RootScope &operator=(const RootScope &) = delete;
    bool Ok() const { return ok_; }

private:
    uid_t saved_ = 0;
    bool switched_ = false;
    bool ok_ = true;
};

// A file whose resource fork is reached through the HFS+ fork view: the
// file at `path` is opened O_NOFOLLOW (a name made by DescriptorPath is
// opened as it stands) and judged by its descriptor, so a link, a folder or
// anything but a regular file is never used (Fd() is -1 and Error() says
// why: ELOOP, EISDIR, EINVAL, or the open's errno). The fork is then reached
// as DescriptorPath(Fd()) + "/rsrc", through the file held. While the view
// is used the file carries its owner's execute bit: a file without it gets
// the bit, as root, for the life of the object; mode and effective user are
// put back after (errno kept).
class ForkModeScope {
public:
    explicit ForkModeScope(const char *path);
    ~ForkModeScope();
    ForkModeScope(const ForkModeScope &) = delete;
    ForkModeScope &operator=(const ForkModeScope &) = delete;
    int Fd() const { return fd_.get(); }
    int Error() const { return error_; }

private:
    UniqueFd fd_;
    mode_t mode_ = 0;
    int error_ = 0;
    bool chmodded_ = false;
    bool switched_ = false;
    uid_t saved_ = 0;
};

// The file or folder at `path` held open (O_PATH) and a name for it that
// the native attribute calls take. A link on the way or at its name is
// followed only when root made it (its folder walked as DirOpenNoFollow
// walks, a link at the name only when it is root's); another user's link
// gives errno ELOOP and the error state 0x0700 (no such file). A
// descriptor name ("/proc/self/fd/N") is taken as it stands. Invalid with
// errno on failure.
UniqueFd HoldAttrTarget(const char *path, std::string *name);

// Makes the store folder `name` in the folder `parentFd` (mode 0777, the
// store's ACL, the Finder's invisible flag on HFS+), all on the descriptor
// of the folder made; an existing real folder is taken as it is. A link or
// file at the name is refused. `path` is the folder's name for the log and
// the file-system kind. The folder's descriptor, or invalid with the error
// state set.
UniqueFd MakeStoreDirAt(int parentFd, const char *name, const std::string &path);

// Opens the store folder `dir` (".../@eaDir", or with `perFile` the per-file
// folder ".../@eaDir/NAME"), as root making what is missing as
// MakeStoreDirAt does; the folders above are walked without a link a user
// put. Invalid with the error state set on failure.
UniqueFd OpenStoreDir(const std::string &dir, bool perFile);

// Opens the store folder of `path` (kind VEMO_EA_KIND_STREAM) or makes its
// per-file folder anew and empty (VEMO_EA_KIND_DIR), as EAPrepareDir does;
// `buf` (kPathMax) gets the folder's name. Invalid on failure.
UniqueFd PrepareStoreDir(int kind, const char *path, char *buf);

// Copies the regular file `srcName` of `srcDir` to `dstName` in `dstDir` as
// `cp -f` did, without following a link at either name (a link at the
// destination is replaced, one at the source refused with ELOOP): over a
// regular file the copy keeps that file's mode and, made by root, its
// owner; else it is the caller's, with the source's mode less the umask.
// 0, or -1 with errno.
int CopyStreamAt(int srcDir, const char *srcName, int dstDir, const char *dstName);

// The same for two paths, each reached through its folder's descriptor
// (vemo::DirOpenParent: no link a user put on the way is followed).
int CopyStreamPath(const char *from, const char *to);

// Moves the regular file `fromName` of `fromDir` to `toName` in `toDir`:
// renameat, or across devices a copy that keeps its mode and owner and
// then the source unlinked. 0, or -1 with errno.
int MoveFileAt(int fromDir, const char *fromName, int toDir, const char *toName);

// Removes the entry `path` (and all below it, with `tree`), reached through
// its folder's descriptor: no link on the way or at the name is followed.
// 0 when it is gone or was not there; -1 with errno.
int RemoveInFolder(const std::string &path, bool tree);

// While set, the removal of a store's streams keeps the attribute stream.
extern bool g_keepEAStream;

// Sends the index notices of a change: the media index's event and then
// the file index's, each unless its flag (pNotice[1], pNotice[0]) is not 1.
void SendIndexNotices(const int *pNotice, int mediaEvent, int findexEvent, const char *szPath, const char *szPath2);

// Whether lstat finds the path (anything, a dangling link too).
bool LExists(const std::string &path);

// Reads a native attribute (HFS+) into `buf`, grown as needed; the
// length, or -1 (logged, the error state set).
ssize_t ReadNativeAttr(const char *path, const char *name, std::vector<char> &buf);

// Copies every native attribute of `src` to `dst` (both on HFS+). The
// number of attributes that failed, or -1 when they cannot be listed.
int CopyNativeToNative(const char *src, const char *dst);

// Writes the native attributes of `src` (HFS+) into the streams of `dst`:
// FinderInfo and fork into a two-entry resource stream, the others into
// the attribute stream. The number of failures, or -1 when the attributes
// cannot be listed.
int CopyNativeToStreams(const char *src, const char *dst);

// What a caller of the attribute copy knows already about one file.
struct CopyHints {
    // The source's folder holds no store ("@eaDir") and the file no "._"
    // companion: between kinds that keep the store there, nothing of it
    // needs to be looked up.
    bool noStore = false;
    // The destination, open: its archive attribute is set through it.
    int dstFd = -1;
    // The destination's SMB attribute word when the caller knows it (a
    // file it has just made), else -1: the archive bit is then set without
    // reading the word first.
    int64_t dstSmbAttr = -1;
};

// The work of VEMOEACopy (vemo_copy.h) with what the caller knows; kinds
// as there (-1 finds out). 0, or -1.
int CopyStore(const char *szSrc, const char *szDst, int blMove, int blEaDir, int srcFsType, int dstFsType,
              int blFindexNotice, int blMediaNotice, const CopyHints &hints);

}  // namespace vemo::ea

#endif
