// Helpers of the copy engine (vemo_copy.h).
#ifndef VEMO_COPY_ENGINE_H
#define VEMO_COPY_ENGINE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_copy.h"

namespace vemo::copy {

// Longest path the engine builds, its NUL included.
inline constexpr size_t kPathMax = 4096;

// The options of a call: the caller's, or all 0 with media notices on.
const VEMO_COPY_OPTION &OptionsOf(const VEMO_COPY_OPTION *pOption);

// The process umask is 0 while the object lives.
class UmaskZero {
public:
    UmaskZero() : old_(umask(0)) {}
    ~UmaskZero() { umask(old_); }
    UmaskZero(const UmaskZero &) = delete;
    UmaskZero &operator=(const UmaskZero &) = delete;

private:
    mode_t old_;
};

// The FS_TYPE of the file system holding `path` (-1 for a kind the system
// does not know); false when statfs fails, with the error state set as the
// copy steps want it (0x0600 EIO, ENOENT, ENOTDIR; 0x0300 EACCES) and the
// failure logged at `pos`.
bool FsTypeOf(const std::string &path, int *fsType, SourcePos pos);

// The directory part of a path ("/" for "/x", "." without a '/').
std::string ParentOf(const std::string &path);

// Whether a source path lies inside a share ("/volume..." with at least a
// volume, a share folder and something inside it).
bool InShare(const char *path);

// Whether a FS_TYPE is vfat.
inline bool IsFat(int fsType) { return fsType == 1; }

// The cancel callback says stop.
inline bool Cancelled(const VEMO_COPY_OPTION &opt) { return opt.pfnCancel && opt.pfnCancel() != 0; }

// Runs the ACL tool with one option and its paths; false when it could not
// be run.
bool RunAclTool(const char *option, const char *path, const char *path2 = nullptr);

// Gives an open destination the owner the options ask for (keepOwner: the
// source's; as root: uid/gid or 1024/100). Failures are only logged.
void ApplyOwner(int fd, const VEMO_COPY_OPTION &opt, uid_t srcUid, gid_t srcGid, const char *dst,
                uid_t euid = static_cast<uid_t>(-1));

// Sets the SMB attribute bits of `smbattr` on an open destination; failures
// are logged at `pri`.
void ApplySmbBits(int fd, uint32_t smbattr, const char *dst, int pri);

// Sets access, modification and creation time of `dst` (as root for the
// call when the effective user is not root). Failures are only logged.
void ApplyTimes(const char *dst, const VEMOStat &st);
// The same for an open destination (`dst` names it in the log); `euid` the
// process's effective user when the caller knows it.
void ApplyTimes(int fd, const char *dst, const VEMOStat &st, uid_t euid = static_cast<uid_t>(-1));

// What the directory walk knows of a file before it is copied.
struct FileHints {
    int srcFsType = -1;    // the kind of the source's file system (-1: find out)
    bool noStore = false;  // its folder holds no "@eaDir", the file no "._" companion
    // The source, opened by the walk (a regular file, reached without a
    // link): it is copied instead of what `src` names, and a move that
    // copies removes `srcName` from the folder `srcDir` holds open.
    int srcFd = -1;
    int srcDir = -1;
    const char *srcName = nullptr;
    // The walk's destination folder, held open: the file is made there (at
    // the last name of `dst`), whatever is put at that folder's path.
    int dstDir = -1;
    // After the copy the destination takes the ACL its folder passes on
    // (VEMOCopyFile's inheritAcl).
    bool inheritAcl = false;
    // The walk's status of `srcFd` (VEMOST_STAT, VEMOST_EXTRA and
    // VEMOST_CRTIME), taken when it checked the file; NULL: taken here.
    const VEMOStat *srcStat = nullptr;
    // The effective user of the walk, asked once for all its files (-1:
    // asked here).
    uid_t euid = static_cast<uid_t>(-1);
};

// The file copy of VEMOCopyFile and of the directory walk. `dstFsType` -1
// takes the kind from the destination's parent. *pCancelled tells whether
// a cancel stopped it. 0, or -1 (the error state set).
int CopyOneFile(const char *src, const char *dst, const VEMO_COPY_OPTION &opt, int dstFsType, bool inShare,
                bool *pCancelled, bool *pCopied, const FileHints &hints = FileHints{});

}  // namespace vemo::copy

#endif
