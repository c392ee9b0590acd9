// VEMOCopyDirectory: copies or moves a directory tree, renaming where it can.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_run.h"
#include "vemo_copy.h"
#include "vemo_copy_engine.h"
#include "vemo_ea.h"
#include "vemo_fs_info.h"
#include "vlibc_error.h"

namespace {

using vemo::copy::IsFat;

struct Walk {
    const VEMO_COPY_OPTION &opt;
    int srcFsType;
    int dstFsType;
    bool inShare;
    bool cancelled = false;
    uid_t euid = geteuid();  // asked once for the whole walk
};

void Report(const Walk &w, const std::string &path)
{
    if (w.opt.pfnError) w.opt.pfnError(path.c_str(), VLIBCErrorStateCode());
}

// Sets the code of a failed rename of the walk's move and logs it.
void RenameFailed(const std::string &src, const std::string &dst, int err)
{
    errno = err;
    if (err == EPERM || err == EACCES || err == EROFS || err == ENOENT) {
        VEMO_LOG("rename fail from(%s) to(%s) reason[(%d)%m]", src.c_str(), dst.c_str(), err);
        VEMO_SET_ERR(err == ENOENT ? VLIBERR_NO_SUCH_FILE : VLIBERR_PERMISSION);
    } else {
        VEMO_LOG("rename [%s] to [%s] fail reason[(%d)%m]", src.c_str(), dst.c_str(), err);
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
    }
}

// Whether only the store directory (or nothing) is left in the open
// directory (read again from its start).
bool OnlyStoreLeft(DIR *d)
{
    rewinddir(d);
    while (struct dirent *e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..") || !strcmp(e->d_name, VEMO_EA_DIR_NAME)) continue;
        return false;
    }
    return true;
}

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Where a folder of the walk is: the folder that holds it (open; -1 when
// the path names none, as "/") and its name there, and its path (for the
// log, the callbacks and the attribute store, which finds its own way
// without links).
struct Place {
    int parent;
    std::string name;
    std::string path;
};

// The name of the last component of a path.
std::string BaseOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Checks that the walk's open source file is a regular file (its status,
// what the copy needs of it, in *st) and lets its reads block again; -1
// with the error state set as for a source that could not be opened or
// checked.
int CheckRegular(int fd, const std::string &path, VEMOStat *st)
{
    if (fd >= 0 && VLIBCFileFStat(fd, VEMOST_STAT | VEMOST_EXTRA | VEMOST_CRTIME, st) == 0) {
        // The descriptor was opened with O_NONBLOCK alone of the flags
        // F_SETFL changes.
        if (!S_ISREG(st->st_mode)) errno = EINVAL;
        else if (fcntl(fd, F_SETFL, 0) == 0) return 0;
    }
    if (errno == EACCES) VEMO_SET_ERR(VLIBERR_PERMISSION);
    else {
        VEMO_LOG("failed to check [%s] [(%d)%m]", path.c_str(), errno);
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
    }
    return -1;
}

// Moves the folder by one rename between the held folders. 0 moved, -1
// failed (error state set), 1 to be copied instead.
int MoveByRename(Walk &w, const Place &src, const Place &dst)
{
    const VEMO_COPY_OPTION &opt = w.opt;
    if (src.parent < 0 || dst.parent < 0) return 1;
    if (renameat(src.parent, src.name.c_str(), dst.parent, dst.name.c_str()) == 0) {
        // What was moved is taken at its new name without following a
        // link: when a link was put at the source's name, the link is
        // what moved.
        struct stat st;
        if (fstatat(dst.parent, dst.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            VEMO_LOG("failed to get size of [%s], reason=[(%d)%m]", dst.path.c_str(), errno);
            return -1;
        }
        if (opt.pfnProgress) {
            vemo::UniqueFd moved(S_ISDIR(st.st_mode) ? openat(dst.parent, dst.name.c_str(), kDirFlags) : -1);
            opt.pfnProgress(moved.valid() ? fs_get_full_dir_size(vemo::DescriptorPath(moved.get()).c_str())
                                          : static_cast<uint64_t>(st.st_size),
                            0);
        }
        VEMOEACopy(src.path.c_str(), dst.path.c_str(), 1, opt.copyEaDir, w.srcFsType, w.dstFsType, w.inShare,
                   opt.noMediaIndex != 1);
        return 0;
    }
    int err = errno;
    if (err != EXDEV && err != EBUSY && err != EEXIST && err != ENOTEMPTY) {
        RenameFailed(src.path, dst.path, err);
        return -1;
    }
    return 1;
}

// Copies (or moves) the folder at `src` to `dst`. `top` for the folder the
// caller named, which may be reached through a link of root's; every
// folder below is opened in its parent without following a link.
int WalkDir(Walk &w, const Place &src, const Place &dstAt, bool top)
{
    const VEMO_COPY_OPTION &opt = w.opt;
    std::string dst = dstAt.path;
    if (opt.move) {
        int moved = MoveByRename(w, src, dstAt);
        if (moved <= 0) return moved;
    }

    vemo::UniqueFd srcFd;
    if (src.parent >= 0) srcFd.reset(openat(src.parent, src.name.c_str(), kDirFlags));
    // A link at a folder's name fails an O_DIRECTORY | O_NOFOLLOW open with
    // ENOTDIR (ELOOP on some kernels): either way it is a link.
    if (top && !srcFd.valid() && (src.parent < 0 || errno == ELOOP || errno == ENOTDIR))
        srcFd = vemo::DirOpenNoFollow(src.path.c_str());
    // A link put at a folder's name since it was listed is left alone, as
    // a link listed is.
    if (!srcFd.valid() && !top && (errno == ELOOP || errno == ENOTDIR)) return 0;
    DIR *dir = nullptr;
    if (srcFd.valid()) {
        int listFd = fcntl(srcFd.get(), F_DUPFD_CLOEXEC, 0);
        dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
        if (!dir && listFd >= 0) {
            int err = errno;
            close(listFd);
            errno = err;
        }
    }
    if (!dir) {
        int err = errno;
        if (err == EACCES) VEMO_SET_ERR(VLIBERR_PERMISSION);
        else if (err == ENOENT) VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        else {
            VEMO_LOG("failed to opendir: source dir name = %s, reason=[(%d)%m]", src.path.c_str(), err);
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        }
        Report(w, src.path);
        return -1;
    }
    struct DirCloser {
        DIR *d;
        ~DirCloser() { closedir(d); }
    } closer{dir};

    if (IsFat(w.dstFsType)) {
        std::vector<char> mapped(vemo::copy::kPathMax, '\0');
        if (VEMOCopyReplaceFatReservedChar(dst.c_str(), mapped.data(), static_cast<int>(mapped.size())) != 0) {
            VEMO_LOG("failed to replace FAT filename=[%s], reason=[0x%04X]", dst.c_str(), VLIBCErrorStateCode());
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            return -1;
        }
        dst = mapped.data();
    }

    VEMOStat srcSt{};
    if (VLIBCFileFStat(srcFd.get(), VEMOST_STAT | VEMOST_CRTIME, &srcSt) != 0) {
        int err = errno;
        VEMO_LOG("VLIBCFileStat: (%s), %s, vemoerr=%x.", src.path.c_str(), strerror(err), VLIBCErrorStateCode());
        VEMO_SET_ERR(err == EACCES ? VLIBERR_PERMISSION : err == ENOENT ? VLIBERR_NO_SUCH_FILE : VLIBERR_STAT);
        return -1;
    }

    // The folder is made (or taken, when it is a real folder already) and
    // opened through descriptors: what is done to it after its content is
    // copied goes to this folder, whatever is at its name by then.
    bool keepSource = false, made = false;
    // A subfolder is made in the folder the walk holds, never through its
    // path, whose folders may have been swapped since.
    vemo::UniqueFd dstFd = dstAt.parent >= 0
                               ? vemo::DirMakeAt(dstAt.parent, BaseOf(dst).c_str(), srcSt.st_mode & 07777, true, &made)
                               : vemo::DirMakePath(dst.c_str(), srcSt.st_mode & 07777, true, &made);
    if (!dstFd.valid()) {
        int err = errno;
        // Only a real directory is merged into, never one behind a link.
        if (err == EEXIST || err == ELOOP || err == ENOTDIR) VEMO_SET_ERR(VLIBERR_WRONG_TYPE);
        else if (err == EPERM || err == EACCES) VEMO_SET_ERR(VLIBERR_PERMISSION);
        else if (err == ENOENT) VEMO_SET_ERR(VLIBERR_NO_DEVICE);
        else if (err == ENAMETOOLONG) VEMO_SET_ERR(VLIBERR_NAME_TOO_LONG);
        else if (err == ENOSPC) VEMO_SET_ERR(VLIBERR_NO_SPACE);
        else if (err == EDQUOT) VEMO_SET_ERR(VLIBERR_QUOTA);
        else if (err == EROFS) VEMO_SET_ERR(VLIBERR_READ_ONLY_FS);
        else {
            VEMO_LOG("failed to mkdir path = %s, reason=[(%d)/%m]", dst.c_str(), err);
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        }
        Report(w, dst);
        return -1;
    }
    if (!made && opt.overwrite != 1) keepSource = true;

    // The attribute store of a file is looked up only where the folder
    // holds one or the file has a "._" companion.
    bool folderStore = false;
    std::unordered_set<std::string> companions;
    while (struct dirent *e = readdir(dir)) {
        if (!strcmp(e->d_name, VEMO_EA_DIR_NAME)) folderStore = true;
        else if (!strncmp(e->d_name, "._", 2)) companions.insert(e->d_name + 2);
    }
    rewinddir(dir);
    // The kind of the folder's file system stands for its files' (-1: each
    // file asks for its own).
    const std::string srcByFd = vemo::DescriptorPath(srcFd.get());
    int folderKind = VEMOGetFSType(srcByFd.c_str(), 0);

    while (struct dirent *e = readdir(dir)) {
        const char *name = e->d_name;
        if (!strcmp(name, ".") || !strcmp(name, "..") || VEMOEAIsHiddenName(name) == 1 || !strncmp(name, "._", 2))
            continue;
        if (vemo::copy::Cancelled(opt)) w.cancelled = true;
        if (w.cancelled) return 0;
        std::string srcChild = src.path + "/" + name;
        std::string dstChild = dst + "/" + name;
        if (srcChild.size() >= vemo::copy::kPathMax || dstChild.size() >= vemo::copy::kPathMax) {
            VEMO_SET_ERR(VLIBERR_NAME_TOO_LONG);
            if (opt.stopOnError) return -1;
            continue;
        }
        unsigned char kind = e->d_type;
        if (w.srcFsType == FS_TYPE_REISERFS || kind == DT_UNKNOWN) {
            VEMOStat lst{};
            if (VLIBCFileLStat((srcByFd + "/" + name).c_str(), VEMOST_STAT, &lst) != 0) {
                if (!opt.stopOnError) continue;
                int err = errno;
                if (err == EACCES) VEMO_SET_ERR(VLIBERR_PERMISSION);
                else if (err == ENOENT) VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
                else {
                    VEMO_LOG("failed to stat destination path = %s, reason=[(%d)%m]", srcChild.c_str(), err);
                    VEMO_SET_ERR(VLIBERR_UNEXPECTED);
                }
                return -1;
            }
            kind = S_ISREG(lst.st_mode) ? DT_REG : S_ISDIR(lst.st_mode) ? DT_DIR : DT_LNK;
        }
        int rc;
        if (kind == DT_REG) {
            VEMOStat fileSt{};
            // The file is the one in this folder, never one a link put at
            // its name leads to: a link found there now is left alone, as
            // a link listed is.
            vemo::UniqueFd file(openat(srcFd.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!file.valid() && errno == ELOOP) continue;
            int err = errno, gone = 0;
            // A file gone since it was listed fails as the file copy tells it.
            if (!file.valid() && !vemo::copy::FsTypeOf(srcChild, &gone, VEMO_HERE)) {
                rc = -1;
            } else if (errno = err, (rc = CheckRegular(file.get(), srcChild, &fileSt)) == 0) {
                bool fileCancelled = false, copied = false;
                vemo::copy::FileHints hints;
                hints.srcFsType = folderKind;
                hints.noStore = !folderStore && companions.count(name) == 0;
                hints.srcFd = file.get();
                hints.srcDir = srcFd.get();
                hints.srcName = name;
                hints.dstDir = dstFd.get();
                hints.srcStat = &fileSt;
                hints.euid = w.euid;
                rc = vemo::copy::CopyOneFile(srcChild.c_str(), dstChild.c_str(), opt, w.dstFsType, w.inShare,
                                             &fileCancelled, &copied, hints);
                if (fileCancelled) w.cancelled = true;
            } else if (opt.pfnError) {
                opt.pfnError(srcChild.c_str(), VLIBCErrorStateCode());
            }
        } else if (kind == DT_DIR) {
            rc = WalkDir(w, Place{srcFd.get(), name, srcChild}, Place{dstFd.get(), BaseOf(dstChild), dstChild}, false);
        } else {
            continue;
        }
        if (rc != 0) {
            if (opt.stopOnError) return -1;
            continue;
        }
        if (w.cancelled) return 0;
        if (opt.clearArchive && VEMOBackupCleanDirArchiveBit(srcByFd.c_str()) != 0)
            VEMO_LOG("VEMOBackupCleanDirArchiveBit() failed!! szDir=[%s], vemoerr=[0x%04X]", src.path.c_str(),
                     VLIBCErrorStateCode());
    }

    VEMOStat attrSt{};
    if (VLIBCFileFStat(srcFd.get(), VEMOST_STAT | VEMOST_EXTRA, &attrSt) != 0) {
        int err = errno;
        VEMO_LOG("failed to stat source path = %s, reason=[(%d)%m]", src.path.c_str(), err);
        VEMO_SET_ERR(err == EACCES ? VLIBERR_PERMISSION : err == ENOENT ? VLIBERR_NO_SUCH_FILE : VLIBERR_STAT);
        return -1;
    }
    vemo::copy::ApplySmbBits(dstFd.get(), attrSt.st_smbattr, dst.c_str(), LOG_ERR);
    if (opt.copyAcl && !vemo::copy::RunAclTool("-copy", vemo::ChildDescriptorPath(srcFd.get()).c_str(),
                                               vemo::ChildDescriptorPath(dstFd.get()).c_str()))
        VEMO_LOG("Failed to copy ACL from [%s] to [%s]", src.path.c_str(), dst.c_str());
    VEMOEACopy(src.path.c_str(), dst.c_str(), opt.move, opt.copyEaDir, w.srcFsType, w.dstFsType, w.inShare,
               opt.noMediaIndex != 1);
    if (!IsFat(w.dstFsType)) vemo::copy::ApplyOwner(dstFd.get(), opt, attrSt.st_uid, attrSt.st_gid, dst.c_str());
    vemo::copy::ApplyTimes(vemo::DescriptorPath(dstFd.get()).c_str(), srcSt);

    if (opt.move && !keepSource && OnlyStoreLeft(dir)) {
        // The store goes from the folder just walked, and the folder from the
        // one that holds it, as held since the walk came there: a link put
        // on the way is never followed.
        if (vemo::TreeRemoveAt(srcFd.get(), VEMO_EA_DIR_NAME) != 0)
            VEMO_LOG("failed to remove(%s/" VEMO_EA_DIR_NAME "), reason=[(%d)%m]", src.path.c_str(), errno);
        if (src.parent < 0) errno = EINVAL;
        if ((src.parent < 0 || unlinkat(src.parent, src.name.c_str(), AT_REMOVEDIR) != 0) && errno != EBUSY &&
            errno != ENOENT)
            VEMO_LOG("failed to remove(%s), reason=[(%d)%m]", src.path.c_str(), errno);
    }
    return 0;
}

}  // namespace

extern "C" int VEMOCopyDirectory(const char *szSrcDir, const char *szDstDir, const VEMO_COPY_OPTION *pOption)
try {
    if (!szSrcDir || !szDstDir || !*szSrcDir || !*szDstDir) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    Walk w{vemo::copy::OptionsOf(pOption), -1, -1, vemo::copy::InShare(szSrcDir)};
    if (!vemo::copy::FsTypeOf(szSrcDir, &w.srcFsType, VEMO_HERE)) return -1;
    std::string src(szSrcDir), dst(szDstDir);
    while (src.size() > 1 && src.back() == '/') src.pop_back();
    while (dst.size() > 1 && dst.back() == '/') dst.pop_back();
    if (!vemo::copy::FsTypeOf(vemo::copy::ParentOf(dst), &w.dstFsType, VEMO_HERE)) return -1;
    vemo::copy::UmaskZero umaskZero;
    // The folders that hold the source and the destination, reached
    // without another user's link ("/" and the like have none).
    Place from{-1, BaseOf(src), src}, to{-1, BaseOf(dst), dst};
    vemo::UniqueFd fromParent = vemo::DirOpenParent(src.c_str(), &from.name);
    if (!fromParent.valid() && errno != EINVAL) {
        int err = errno;
        if (err == EACCES) VEMO_SET_ERR(VLIBERR_PERMISSION);
        else if (err == ENOENT) VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        else {
            VEMO_LOG("failed to opendir: source dir name = %s, reason=[(%d)%m]", src.c_str(), err);
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        }
        Report(w, src);
        return -1;
    }
    from.parent = fromParent.get();
    vemo::UniqueFd toParent;
    if (w.opt.move) {
        toParent = vemo::DirOpenParent(dst.c_str(), &to.name);
        // A destination that cannot be reached so is left to the copy,
        // which tells why.
        if (!toParent.valid() && errno != EINVAL && errno != ELOOP && errno != ENOTDIR) {
            RenameFailed(src, dst, errno);
            return -1;
        }
        to.parent = toParent.get();
    }
    return WalkDir(w, from, to, true);
}
VEMO_GUARD_END(-1)
