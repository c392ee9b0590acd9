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
#include "vemo_fs.h"
#include "vlibc_error.h"

namespace {

using vemo::copy::IsFat;

// One Walk is shared by the whole recursion. The two file system types are looked up once, for the
// top source folder and for the parent of the top target, and serve every level below. The
// cancelled flag is how a cancel in a deep folder or in CopyOneFile reaches the levels above,
// since a cancelled WalkDir returns 0 just like a finished one.
struct Walk {
    const VEMO_COPY_OPTION &opt;
    int srcFsType;
    int dstFsType;
    bool inShare;
    bool cancelled = false;
};

// The code is taken from the error state at this moment, so a caller has to set it before it
// reports the path.
void Report(const Walk &w, const std::string &path)
{
    if (w.opt.pfnError) w.opt.pfnError(path.c_str(), VLIBCErrorStateCode());
}

// Sets the code of a failed rename of the walk's move and logs it.
void RenameFailed(const std::string &src, const std::string &dst, int err)
{
    // The %m in the log lines prints the current errno, so the saved value is put back first.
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
    // The walk has read this stream to its end. Without the rewind readdir would return nothing
    // and a folder that still holds files would count as empty.
    rewinddir(d);
    while (struct dirent *e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..") || !strcmp(e->d_name, VEMO_EA_DIR_NAME)) continue;
        return false;
    }
    return true;
}

// Copies or moves one folder and calls itself for each subfolder. A move first tries a plain
// rename, which settles the whole subtree at once; otherwise the target folder is made, the
// children are handled one by one, and the folder's own attributes follow at the end. dst is taken
// by value because a FAT target may rewrite it. A child that fails ends the walk only with
// stopOnError; otherwise it is passed over and the folder can still return 0.
int WalkDir(Walk &w, const std::string &src, std::string dst)
{
    const VEMO_COPY_OPTION &opt = w.opt;
    if (opt.move) {
        if (rename(src.c_str(), dst.c_str()) == 0) {
            struct stat st;
            if (stat(dst.c_str(), &st) != 0) {
                VEMO_LOG("failed to get size of [%s], reason=[(%d)%m]", dst.c_str(), errno);
                return -1;
            }
            // No bytes pass through a copy buffer here, so the size of the tree is reported in one
            // step. It is measured at the target because the source name is gone after the rename.
            if (opt.pfnProgress) opt.pfnProgress(fs_get_full_dir_size(dst.c_str()), 0);
            VEMOEACopy(src.c_str(), dst.c_str(), 1, opt.copyEaDir, w.srcFsType, w.dstFsType, w.inShare,
                       opt.noMediaIndex != 1);
            return 0;
        }
        int err = errno;
        // These four errors mean that a rename cannot do it but a copy may. A move to another file
        // system gives EXDEV and is copied child by child; a target folder that already has
        // content gives ENOTEMPTY and is merged into, and each subfolder then tries its own rename
        // again. Other errors end the move here.
        if (err != EXDEV && err != EBUSY && err != EEXIST && err != ENOTEMPTY) {
            RenameFailed(src, dst, err);
            return -1;
        }
    }

    DIR *dir = opendir(src.c_str());
    if (!dir) {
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
    // The stream has to stay open to the end of the function: its descriptor serves the late stat,
    // the check for leftovers and the removal of the store. The destructor closes it on each
    // return path.
    struct DirCloser {
        DIR *d;
        ~DirCloser() { closedir(d); }
    } closer{dir};

    // The mapped name replaces dst before the folder is made, so the child paths built from dst
    // below lead into the folder that really exists.
    if (IsFat(w.dstFsType)) {
        std::vector<char> mapped(vemo::copy::kPathMax, '\0');
        if (VEMOCopyReplaceFatReservedChar(dst.c_str(), mapped.data(), static_cast<int>(mapped.size())) != 0) {
            VEMO_LOG("failed to replace FAT filename=[%s], reason=[0x%04X]", dst.c_str(), VLIBCErrorStateCode());
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            return -1;
        }
        dst = mapped.data();
    }

    // Taken before any child is touched, because moving children out changes the source folder's
    // modification time. ApplyTimes uses this early copy at the end.
    VEMOStat srcSt{};
    if (VLIBCFileStat(src.c_str(), VEMOST_STAT | VEMOST_CRTIME, &srcSt) != 0) {
        int err = errno;
        VEMO_LOG("VLIBCFileStat: (%s), %s, vemoerr=%x.", src.c_str(), strerror(err), VLIBCErrorStateCode());
        VEMO_SET_ERR(err == EACCES ? VLIBERR_PERMISSION : err == ENOENT ? VLIBERR_NO_SUCH_FILE : VLIBERR_STAT);
        return -1;
    }

    // The folder is made (or taken, when it is a real folder already) and
    // opened through descriptors: what is done to it after its content is
    // copied goes to this folder, whatever is at its name by then.
    bool keepSource = false, made = false;
    vemo::UniqueFd dstFd = vemo::DirMakePath(dst.c_str(), srcSt.st_mode & 07777, true, &made);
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
    // A folder that was there before and is merged into without overwrite keeps its source: even a
    // move then leaves the source folder standing.
    if (!made && opt.overwrite != 1) keepSource = true;

    // The attribute store of a file is looked up only where the folder
    // holds one or the file has a "._" companion.
    bool folderStore = false;
    // Holds the names without their prefix: an entry "._a.txt" is stored as "a.txt", so the main
    // loop can look up a file by its plain name.
    std::unordered_set<std::string> companions;
    while (struct dirent *e = readdir(dir)) {
        if (!strcmp(e->d_name, VEMO_EA_DIR_NAME)) folderStore = true;
        else if (!strncmp(e->d_name, "._", 2)) companions.insert(e->d_name + 2);
    }
    // The first pass used up the stream; the main loop needs it from the start again.
    rewinddir(dir);
    // The kind of the folder's file system stands for its files' (-1: each
    // file asks for its own).
    int folderKind = VEMOGetFSType(src.c_str(), 0);

    while (struct dirent *e = readdir(dir)) {
        const char *name = e->d_name;
        if (!strcmp(name, ".") || !strcmp(name, "..") || VEMOEAIsHiddenName(name) == 1 || !strncmp(name, "._", 2))
            continue;
        // Asked before each entry. A cancel leaves with 0 at once, so the folder's attributes are
        // not applied and its source is not removed.
        if (vemo::copy::Cancelled(opt)) w.cancelled = true;
        if (w.cancelled) return 0;
        std::string srcChild = src + "/" + name;
        std::string dstChild = dst + "/" + name;
        // The comparison is >= because the terminating null needs a byte too: a path of kPathMax -
        // 1 characters is the longest that passes.
        if (srcChild.size() >= vemo::copy::kPathMax || dstChild.size() >= vemo::copy::kPathMax) {
            VEMO_SET_ERR(VLIBERR_NAME_TOO_LONG);
            if (opt.stopOnError) return -1;
            continue;
        }
        unsigned char kind = e->d_type;
        // On these file systems d_type is missing or not relied on, so the kind comes from an
        // lstat, which does not follow a link.
        if (w.srcFsType == FS_TYPE_REISERFS || kind == DT_UNKNOWN) {
            VEMOStat lst{};
            if (VLIBCFileLStat(srcChild.c_str(), VEMOST_STAT, &lst) != 0) {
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
            // Whatever is neither a regular file nor a folder is put down as a link here, and the
            // dispatch below skips it, as it skips a FIFO or a device reported by d_type.
            kind = S_ISREG(lst.st_mode) ? DT_REG : S_ISDIR(lst.st_mode) ? DT_DIR : DT_LNK;
        }
        int rc;
        if (kind == DT_REG) {
            bool fileCancelled = false, copied = false;
            vemo::copy::FileHints hints;
            hints.srcFsType = folderKind;
            // Example: in a folder without a store that holds a.txt, b.txt and ._b.txt, a.txt gets
            // noStore true and b.txt gets false.
            hints.noStore = !folderStore && companions.count(name) == 0;
            rc = vemo::copy::CopyOneFile(srcChild.c_str(), dstChild.c_str(), opt, w.dstFsType, w.inShare,
                                         &fileCancelled, &copied, hints);
            if (fileCancelled) w.cancelled = true;
        } else if (kind == DT_DIR) {
            rc = WalkDir(w, srcChild, dstChild);
        } else {
            continue;
        }
        if (rc != 0) {
            if (opt.stopOnError) return -1;
            continue;
        }
        // A child can return 0 because it was cancelled, so the flag is checked before the entry
        // counts as done.
        if (w.cancelled) return 0;
        if (opt.clearArchive && VEMOBackupCleanDirArchiveBit(src.c_str()) != 0)
            VEMO_LOG("VEMOBackupCleanDirArchiveBit() failed!! szDir=[%s], vemoerr=[0x%04X]", src.c_str(),
                     VLIBCErrorStateCode());
    }

    VEMOStat attrSt{};
    // Read through the open stream, after the children: this is the folder that was walked, even
    // if its name now leads elsewhere.
    if (VLIBCFileFStat(dirfd(dir), VEMOST_STAT | VEMOST_EXTRA, &attrSt) != 0) {
        int err = errno;
        VEMO_LOG("failed to stat source path = %s, reason=[(%d)%m]", src.c_str(), err);
        VEMO_SET_ERR(err == EACCES ? VLIBERR_PERMISSION : err == ENOENT ? VLIBERR_NO_SUCH_FILE : VLIBERR_STAT);
        return -1;
    }
    vemo::copy::ApplySmbBits(dstFd.get(), attrSt.st_smbattr, dst.c_str(), LOG_ERR);
    if (opt.copyAcl && !vemo::copy::RunAclTool("-copy", src.c_str(), vemo::ChildDescriptorPath(dstFd.get()).c_str()))
        VEMO_LOG("Failed to copy ACL from [%s] to [%s]", src.c_str(), dst.c_str());
    VEMOEACopy(src.c_str(), dst.c_str(), opt.move, opt.copyEaDir, w.srcFsType, w.dstFsType, w.inShare,
               opt.noMediaIndex != 1);
    if (!IsFat(w.dstFsType)) vemo::copy::ApplyOwner(dstFd.get(), opt, attrSt.st_uid, attrSt.st_gid, dst.c_str());
    // Comes after the children and the other attributes, since creating entries in the target
    // folder would move its modification time again.
    vemo::copy::ApplyTimes(vemo::DescriptorPath(dstFd.get()).c_str(), srcSt);

    // Whatever the walk skipped or failed to move, such as a link or a file with an error, is
    // still in the source, and then the folder stays. With only the store left, the store goes
    // first because AT_REMOVEDIR removes an empty directory only. A failed removal is logged and
    // does not change the result.
    if (opt.move && !keepSource && OnlyStoreLeft(dir)) {
        // The store goes from the folder just walked, and the folder from the
        // one that holds it, reached without another user's link: a link
        // put on the way is never followed.
        if (vemo::TreeRemoveAt(dirfd(dir), VEMO_EA_DIR_NAME) != 0)
            VEMO_LOG("failed to remove(%s/" VEMO_EA_DIR_NAME "), reason=[(%d)%m]", src.c_str(), errno);
        std::string name;
        vemo::UniqueFd parent = vemo::DirOpenParent(src.c_str(), &name);
        if ((!parent.valid() || unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0) && errno != EBUSY &&
            errno != ENOENT)
            VEMO_LOG("failed to remove(%s), reason=[(%d)%m]", src.c_str(), errno);
    }
    return 0;
}

}  // namespace

extern "C" int VEMOCopyDirectory(const char *szSrcDir, const char *szDstDir, const VEMO_COPY_OPTION *pOption)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!szSrcDir || !szDstDir || !*szSrcDir || !*szDstDir) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        // The types start as -1 and are filled in below, before WalkDir reads them; whether the
        // tree is in a share is judged by the source path.
        Walk w{vemo::copy::OptionsOf(pOption), -1, -1, vemo::copy::InShare(szSrcDir)};
        if (!vemo::copy::FsTypeOf(szSrcDir, &w.srcFsType, VEMO_HERE)) return -1;
        // Trailing slashes go before the parent and the child paths are formed: "/volume1/a//"
        // becomes "/volume1/a", while "/" stays as it is.
        std::string src(szSrcDir), dst(szDstDir);
        while (src.size() > 1 && src.back() == '/') src.pop_back();
        while (dst.size() > 1 && dst.back() == '/') dst.pop_back();
        // The target itself may not exist yet, so its parent is asked.
        if (!vemo::copy::FsTypeOf(vemo::copy::ParentOf(dst), &w.dstFsType, VEMO_HERE)) return -1;
        // Has to live until WalkDir returns, so that it covers every folder and file made in the
        // tree.
        vemo::copy::UmaskZero umaskZero;
        return WalkDir(w, src, dst);
    });
}
