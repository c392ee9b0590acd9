// The copy engine's shared steps: options, file-system kinds, owner, SMB
// bits, times and the copy of one file.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <vector>

#include "platform/vemo_xstat.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_run.h"
#include "vemo_copy_engine.h"
#include "vemo_ea_store.h"
#include "vemo_fs_info.h"
#include "vlibc_error.h"

namespace vemo::copy {

const VEMO_COPY_OPTION &OptionsOf(const VEMO_COPY_OPTION *pOption)
{
    static const VEMO_COPY_OPTION kNone{};
    return pOption ? *pOption : kNone;
}

bool FsTypeOf(const std::string &path, int *fsType, SourcePos pos)
{
    struct statfs sfs;
    const UniqueFd held = EntryHold(path.c_str());
    if (!held.valid() || fstatfs(held.get(), &sfs) != 0) {
        int err = errno;
        syslog(LOG_ERR, "%s:%d failed to statfs %s, reason=[(%d)%m]", pos.file, pos.line, path.c_str(), err);
        if (err == EIO || err == ENOENT || err == ENOTDIR) VLIBCErrorStateSet(VLIBERR_NO_DEVICE, pos.file, pos.line);
        else if (err == EACCES) VLIBCErrorStateSet(VLIBERR_PERMISSION, pos.file, pos.line);
        // A link another user made on the way is refused as the copy refuses it.
        else if (err == ELOOP) VLIBCErrorStateSet(VLIBERR_UNEXPECTED, pos.file, pos.line);
        return false;
    }
    *fsType = VEMOGetFSType(path.c_str(), 0);
    return true;
}

std::string ParentOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool InShare(const char *path)
{
    if (strncmp(path, "/volume", 7) != 0) return false;
    int parts = 0;
    for (const char *p = path; *p;) {
        while (*p == '/') ++p;
        if (!*p) break;
        ++parts;
        while (*p && *p != '/') ++p;
    }
    return parts >= 3;
}

bool RunAclTool(const char *option, const char *path, const char *path2)
{
    std::vector<std::string> argv{VEMO_COPY_ACL_TOOL, option, path};
    if (path2) argv.emplace_back(path2);
    return RunCommand(argv) >= 0;
}

void ApplyOwner(int fd, const VEMO_COPY_OPTION &opt, uid_t srcUid, gid_t srcGid, const char *dst, uid_t euid)
{
    uid_t uid;
    gid_t gid;
    if (opt.keepOwner == 1) {
        uid = srcUid;
        gid = srcGid;
    } else if ((euid == static_cast<uid_t>(-1) ? geteuid() : euid) == 0) {
        uid = opt.uid ? opt.uid : VEMO_COPY_DEFAULT_UID;
        gid = opt.gid ? opt.gid : VEMO_COPY_DEFAULT_GID;
    } else {
        return;
    }
    if (fchown(fd, uid, gid) != 0)
        VEMO_LOG("failed to fchown destination to uid=%u, gid=%u, errno=%d/%m", (unsigned)uid, (unsigned)gid, errno);
    (void)dst;
}

void ApplySmbBits(int fd, uint32_t smbattr, const char *dst, int pri)
{
    if ((smbattr & VEMO_SMB_ARCHIVE) && VEMOSmbAttrFcntl(fd, F_SETSMB_ARCHIVE) != 0)
        VEMO_LOG_PRI(pri, "F_SETSMB_ARCHIVE(%s): (errno:%d %m)", dst, errno);
    if ((smbattr & VEMO_SMB_HIDDEN) && VEMOSmbAttrFcntl(fd, F_SETSMB_HIDDEN) != 0)
        VEMO_LOG_PRI(pri, "F_SETSMB_HIDDEN(%s): (errno:%d %m)", dst, errno);
    if ((smbattr & VEMO_SMB_SYSTEM) && VEMOSmbAttrFcntl(fd, F_SETSMB_SYSTEM) != 0)
        VEMO_LOG_PRI(pri, "F_SETSMB_SYSTEM(%s): (errno:%d %m)", dst, errno);
}

namespace {

// The effective user is root for the life of the object (times of a file
// the caller does not own).
class RootForTimes {
public:
    explicit RootForTimes(uid_t euid = static_cast<uid_t>(-1))
        : saved_(euid == static_cast<uid_t>(-1) ? geteuid() : euid)
    {
        if (saved_ == 0) return;
        if (seteuid(0) != 0) VEMO_LOG("Failed to seteuid to %d(errno:%d %m)", 0, errno);
        else raised_ = true;
    }
    ~RootForTimes()
    {
        if (raised_ && seteuid(saved_) != 0) VEMO_LOG("Failed to seteuid %d(errno:%d %m)", (int)saved_, errno);
    }
    RootForTimes(const RootForTimes &) = delete;
    RootForTimes &operator=(const RootForTimes &) = delete;

private:
    uid_t saved_;
    bool raised_ = false;
};

}  // namespace

void ApplyTimes(const char *dst, const VEMOStat &st)
{
    VEMOTimeSpec times[3] = {{st.st_atim.tv_sec, st.st_atim.tv_nsec},
                             {st.st_mtim.tv_sec, st.st_mtim.tv_nsec},
                             {st.st_crtim.tv_sec, st.st_crtim.tv_nsec}};
    RootForTimes root;
    if (VLIBCFileUTime(dst, VEMO_UTIME_ATIME_MTIME | VEMO_UTIME_CRTIME, times) != 0)
        VEMO_LOG("VLIBCFileUTime(%s) (errno:%d %m)", dst, errno);
}

void ApplyTimes(int fd, const char *dst, const VEMOStat &st, uid_t euid)
{
    struct timespec times[2] = {{st.st_atim.tv_sec, st.st_atim.tv_nsec}, {st.st_mtim.tv_sec, st.st_mtim.tv_nsec}};
    VEMOTimeSpec crtime = {st.st_crtim.tv_sec, st.st_crtim.tv_nsec};
    RootForTimes root(euid);
    // The error state as VLIBCFileUTime leaves it.
    if (futimens(fd, times) != 0 || VEMOFUtime(fd, &crtime) != 0) {
        int err = errno;
        VEMO_SET_ERR(err == EPERM || err == EACCES || err == ENOSYS ? VLIBERR_NOT_SUPPORTED : VLIBERR_SYSCALL);
        errno = err;
        VEMO_LOG("VLIBCFileUTime(%s) (errno:%d %m)", dst, err);
    }
}

namespace {

// The name of the last component of a path.
std::string BaseOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Sets the error state of a destination that could not be opened.
void DestinationFailed(const std::string &dst, int err)
{
    if (err == EISDIR) VEMO_SET_ERR(VLIBERR_IS_DIRECTORY);
    else if (err == EPERM || err == EACCES) VEMO_SET_ERR(VLIBERR_PERMISSION);
    else if (err == ENAMETOOLONG) VEMO_SET_ERR(VLIBERR_NAME_TOO_LONG);
    else if (err == EROFS) VEMO_SET_ERR(VLIBERR_READ_ONLY_FS);
    else {
        VEMO_LOG("open dst: [%s] is not a regular file [(%d)%m]", dst.c_str(), err);
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
    }
    errno = err;
}

// Where a file goes: the folder that holds it (held open, `own` when this
// call opened it) and its name there; `path` for the log and the callbacks.
struct Destination {
    std::string path;
    UniqueFd own;
    int dir = -1;
    std::string name;
    int openErr = 0;  // errno of a folder that could not be opened

    // Takes the folder of `p` (DirOpenParent), or `held` for the name of p.
    void Reach(const std::string &p, int held)
    {
        path = p;
        name = BaseOf(p);
        own.reset();
        dir = held;
        openErr = 0;
        if (held >= 0) return;
        own = DirOpenParent(p.c_str(), &name);
        dir = own.get();
        if (dir < 0) openErr = errno;
    }
};

// Opens `name` in the held folder as a new file (O_EXCL) or, with
// `existingOk`, an existing regular file (not truncated yet). Never follows
// a link at the name, never waits on a FIFO there.
int OpenIn(const Destination &d, bool existingOk, mode_t mode)
{
    if (d.dir < 0) {
        errno = d.openErr ? d.openErr : ENOENT;
        return -1;
    }
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (existingOk ? 0 : O_EXCL);
    return openat(d.dir, d.name.c_str(), flags, mode);
}

// Whether anyone but this process's user may write the folder `dirFd`
// (true when it cannot be told).
bool OthersMayWrite(int dirFd)
{
    struct stat dir;
    return fstat(dirFd, &dir) != 0 || (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 || dir.st_uid != geteuid();
}

// Whether the destination's name leads to the source itself.
bool SameAsSource(const Destination &d, const VEMOStat &src)
{
    struct stat st;
    return d.dir >= 0 && fstatat(d.dir, d.name.c_str(), &st, 0) == 0 && st.st_dev == src.st_dev &&
           st.st_ino == src.st_ino;
}

// The destination of a file: made exclusively or, with overwrite, the file
// there truncated, asking the name-conflict callback once. A file there
// with other names too, in a folder others may write, is written only when
// it is `user`'s: it may be a hard link to someone else's file (EMLINK,
// nothing written). 1 opened (*fd; *made when this call made the file), 0
// skipped, 2 the name leads to the source itself, -1 failed.
int OpenDestination(Destination *d, mode_t mode, const VEMO_COPY_OPTION &opt, uid_t user, const VEMOStat &src,
                    UniqueFd *fd, bool *made)
{
    *made = false;
    // A new file first: made by this call, it is a regular file of this
    // process with one name and nothing in it, and only needs its reads
    // and writes to block again.
    fd->reset(OpenIn(*d, false, mode));
    if (fd->valid()) {
        if (fcntl(fd->get(), F_SETFL, 0) == 0) {
            *made = true;
            return 1;
        }
        const int err = errno;
        VEMO_LOG("open dst: [%s] is not a regular file [(%d)%m]", d->path.c_str(), err);
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        fd->reset();
        errno = err;
        return -1;
    }
    if (errno == EEXIST) {
        if (SameAsSource(*d, src)) return 2;
        errno = EEXIST;
        if (opt.overwrite == 1) fd->reset(OpenIn(*d, true, mode));
    }
    if (!fd->valid() && errno == EEXIST) {
        if (opt.pfnRename) {
            std::vector<char> other(kPathMax, '\0');
            if (opt.pfnRename(d->path.c_str(), other.data(), static_cast<int>(other.size())) != 0) {
                VEMO_SET_ERR(VLIBERR_EXISTS);
                return -1;
            }
            other.back() = '\0';
            d->Reach(other.data(), -1);
            fd->reset(OpenIn(*d, false, mode));
            if (!fd->valid() && errno == EEXIST) {
                VEMO_SET_ERR(VLIBERR_EXISTS);
                return -1;
            }
        } else if (opt.overwrite == -1) {
            VEMO_SET_ERR(VLIBERR_NO_OVERWRITE);
            return -1;
        } else {
            return 0;
        }
    }
    if (!fd->valid()) {
        DestinationFailed(d->path, errno);
        return -1;
    }
    struct stat st;
    int err = EINVAL;
    if (fstat(fd->get(), &st) != 0) err = errno;
    else if (S_ISREG(st.st_mode) && st.st_nlink > 1 && st.st_uid != user && OthersMayWrite(d->dir)) err = EMLINK;
    else if (S_ISREG(st.st_mode)) err = 0;
    const int fl = err ? -1 : fcntl(fd->get(), F_GETFL);
    if (err == 0 && (fl < 0 || fcntl(fd->get(), F_SETFL, fl & ~O_NONBLOCK) != 0 || ftruncate(fd->get(), 0) != 0))
        err = errno;
    if (err != 0) {
        errno = err;
        VEMO_LOG("open dst: [%s] is not a regular file [(%d)%m]", d->path.c_str(), err);
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        fd->reset();
        errno = err;
        return -1;
    }
    return 1;
}

// Removes the destination this call made (or truncated), unless its name
// holds something else by now.
void RemoveMade(const Destination &d, int fd)
{
    struct stat held, now;
    if (d.dir < 0 || fstat(fd, &held) != 0 || fstatat(d.dir, d.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        held.st_dev != now.st_dev || held.st_ino != now.st_ino)
        return;
    if (unlinkat(d.dir, d.name.c_str(), 0) != 0) VEMO_LOG("remove dst: [%s] error(%d)%m", d.path.c_str(), errno);
}

// The user a copy's destination will belong to.
uid_t UserOfCopy(const VEMO_COPY_OPTION &opt, uid_t srcUid, uid_t euid)
{
    if (euid != 0) return euid;
    if (opt.keepOwner == 1) return srcUid;
    return opt.uid ? opt.uid : VEMO_COPY_DEFAULT_UID;
}

}  // namespace

int CopyOneFile(const char *src, const char *dst, const VEMO_COPY_OPTION &opt, int dstFsType, bool inShare,
                bool *pCancelled, bool *pCopied, const FileHints &hints)
{
    *pCancelled = false;
    *pCopied = false;
    if (!src || !dst || !*src || !*dst) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The walk's kind stands for the file's own; a move asks for it, as its
    // rename comes before the source is opened.
    int srcFsType = hints.srcFsType;
    bool srcKnown = srcFsType != -1 && !opt.move;
    if (!srcKnown && !FsTypeOf(src, &srcFsType, VEMO_HERE)) return -1;

    // The folder that holds the source: the walk's, or reached without
    // another user's link.
    UniqueFd srcDirOwn;
    int srcDir = hints.srcDir;
    std::string srcName = hints.srcName ? hints.srcName : "";
    if (srcDir < 0 || !hints.srcName) {
        srcDirOwn = DirOpenParent(src, &srcName);
        srcDir = srcDirOwn.get();
    }
    int srcDirErr = srcDir < 0 ? errno : 0;

    if (opt.move) {
        Destination to;
        to.Reach(dst, hints.dstDir);
        struct stat there;
        if (to.dir >= 0 && fstatat(to.dir, to.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
            if (opt.overwrite == -1) {
                VEMO_SET_ERR(VLIBERR_NO_OVERWRITE);
                return -1;
            }
            if (opt.overwrite == 0) return 0;
        }
        int dstKind = dstFsType;
        if (dstKind == -1 && !FsTypeOf(ParentOf(dst), &dstKind, VEMO_HERE)) return -1;
        // The move is one rename on descriptors of the two folders; the
        // owner is then set on the file that was moved, opened again at its
        // new name, never on what someone put there meanwhile.
        UniqueFd moved;
        struct stat st;
        int renamed = -1;
        if (srcDir < 0 || to.dir < 0) {
            errno = srcDir < 0 ? srcDirErr : to.openErr;
        } else if (fstatat(srcDir, srcName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                   renameat(srcDir, srcName.c_str(), to.dir, to.name.c_str()) == 0) {
            moved = FileOpenSameAt(to.dir, to.name.c_str(), st, O_RDONLY);
            renamed = moved.valid() ? 0 : 1;
        }
        // A link moves as it is; anything else must be found again.
        if (renamed == 1 && !S_ISLNK(st.st_mode)) {
            VEMO_LOG("[%s] moved to [%s], but it is no longer there, reason=[(%d)%m]", src, dst, errno);
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            if (opt.pfnError) opt.pfnError(src, VLIBCErrorStateCode());
            return -1;
        }
        if (renamed >= 0) {
            if (!IsFat(srcFsType) && &opt != &OptionsOf(nullptr) && opt.keepOwner == 0 && geteuid() == 0) {
                uid_t uid = opt.uid ? opt.uid : VEMO_COPY_DEFAULT_UID;
                gid_t gid = opt.gid ? opt.gid : VEMO_COPY_DEFAULT_GID;
                // A file with other names too is not given away: one of
                // them may be someone else's file.
                if (!moved.valid() || (!S_ISDIR(st.st_mode) && st.st_nlink != 1))
                    VEMO_LOG("[%s] is not a file of one name (%lu), its owner is left as it was", dst,
                             (unsigned long)st.st_nlink);
                else if (fchown(moved.get(), uid, gid) != 0)
                    VEMO_LOG("failed to chown destination to uid=%u, gid=%u, errno=%d/%m", (unsigned)uid, (unsigned)gid,
                             errno);
            }
            if (opt.pfnProgress) opt.pfnProgress(static_cast<uint64_t>(st.st_size), 0);
            vemo::ea::CopyHints eaHints;
            eaHints.dstFd = moved.valid() ? moved.get() : -1;
            vemo::ea::CopyStore(src, dst, 1, opt.copyEaDir, srcFsType, dstKind, inShare, opt.noMediaIndex != 1,
                                eaHints);
            if (hints.inheritAcl && moved.valid() &&
                !RunAclTool("-enforce-inherit", ChildDescriptorPath(moved.get()).c_str()))
                VEMO_LOG("Failed to enforce ACL inheritance into [%s]", dst);
            *pCopied = true;
            return 0;
        }
        int err = errno;
        if (err != EXDEV) {
            if (err == EISDIR) VEMO_SET_ERR(VLIBERR_IS_DIRECTORY);
            else if (err == EPERM || err == EACCES || err == EROFS) VEMO_SET_ERR(VLIBERR_PERMISSION);
            else if (err == ENOENT) VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
            else if (err == ENAMETOOLONG) VEMO_SET_ERR(VLIBERR_NAME_TOO_LONG);
            else {
                VEMO_LOG("rename [%s] to [%s] fail (%d)%m", src, dst, err);
                VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            }
            if (opt.pfnError) opt.pfnError(src, VLIBCErrorStateCode());
            return -1;
        }
    }

    std::string target(dst);
    if (dstFsType == -1 && !FsTypeOf(ParentOf(target), &dstFsType, VEMO_HERE)) return -1;
    if (IsFat(dstFsType)) {
        std::vector<char> mapped(kPathMax, '\0');
        if (VEMOCopyReplaceFatReservedChar(target.c_str(), mapped.data(), static_cast<int>(mapped.size())) != 0) {
            VEMO_LOG("failed to replace FAT filename = %s, reason=[0x%04X]", target.c_str(), VLIBCErrorStateCode());
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            return -1;
        }
        target = mapped.data();
    }
    // The folder the file goes to is held from here on: whatever is put at
    // its name meanwhile, the file is made in this folder.
    Destination to;
    to.Reach(target, hints.dstDir);

    int rc = -1;
    // The source: the walk's descriptor, which it keeps, or one of this call.
    UniqueFd inOwn, out;
    int in = -1;
    VEMOStat vst{};
    bool created = false;
    const uid_t euid = hints.euid != static_cast<uid_t>(-1) ? hints.euid : geteuid();
    do {
        if (hints.srcFd >= 0 && hints.srcStat) {
            in = hints.srcFd;
            vst = *hints.srcStat;
        } else if (hints.srcFd >= 0) {
            in = hints.srcFd;
            if (VLIBCFileFStat(in, VEMOST_STAT | VEMOST_EXTRA | VEMOST_CRTIME, &vst) != 0) {
                VEMO_LOG("stat src: [%s] [(%d)%m]", src, errno);
                in = -1;
            }
        } else if (srcDir < 0) {
            errno = srcDirErr;
        } else {
            // The file at the name itself: a link there is refused, a FIFO
            // never waited on.
            inOwn = OpenRegularNoFollowAt(srcDir, srcName.c_str(), O_RDONLY);
            if (inOwn.valid() && VLIBCFileFStat(inOwn.get(), VEMOST_STAT | VEMOST_EXTRA | VEMOST_CRTIME, &vst) != 0) {
                VEMO_LOG("stat src: [%s] [(%d)%m]", src, errno);
                inOwn.reset();
            }
            in = inOwn.get();
        }
        if (in < 0) {
            // A source that is gone fails as when its kind was asked for.
            int err = errno;
            if (srcKnown && !FsTypeOf(src, &srcFsType, VEMO_HERE)) return -1;
            errno = err;
            if (errno == EACCES) VEMO_SET_ERR(VLIBERR_PERMISSION);
            else {
                VEMO_LOG("failed to check [%s] [(%d)%m]", src, errno);
                VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            }
            break;
        }
        // A file under a second name in a folder others may write, of
        // anyone but the user the copy is for (root's files never are): a
        // hard link someone put there to have that file's bytes copied
        // where they can read them. Refused as the other kinds are.
        if (vst.st_nlink > 1 && (vst.st_uid == 0 || vst.st_uid != UserOfCopy(opt, vst.st_uid, euid)) &&
            OthersMayWrite(srcDir)) {
            errno = EMLINK;
            VEMO_LOG("failed to check [%s]: a file of %lu names, not the user's [(%d)%m]", src,
                     (unsigned long)vst.st_nlink, errno);
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            break;
        }
        uint64_t size = static_cast<uint64_t>(vst.st_size);
        // The size checks come before the destination is opened, so that a
        // file that cannot fit neither leaves an empty file behind nor
        // truncates the one it would replace (a destination that is the
        // source itself is no failure: there is nothing to copy).
        if (IsFat(dstFsType) && size > VEMO_COPY_FAT_MAX_SIZE) {
            if (SameAsSource(to, vst)) rc = 0;
            else VEMO_SET_ERR(VLIBERR_FILE_TOO_LARGE);
            break;
        }
        if (size > VEMO_COPY_SPACE_CHECK_SIZE) {
            struct statfs sfs;
            if (to.dir < 0 || fstatfs(to.dir, &sfs) != 0) {
                VEMO_LOG("fstatfs failed. errno=%d/%m", to.dir < 0 ? to.openErr : errno);
                break;
            }
            if (size > static_cast<uint64_t>(sfs.f_bavail) * static_cast<uint64_t>(sfs.f_bsize)) {
                if (SameAsSource(to, vst)) rc = 0;
                else VEMO_SET_ERR(VLIBERR_NO_SPACE);
                break;
            }
        }
        bool made = false;
        int opened =
            OpenDestination(&to, vst.st_mode & 07777, opt, UserOfCopy(opt, vst.st_uid, euid), vst, &out, &made);
        if (opened <= 0 || opened == 2) {
            if (opened == 0 || opened == 2) rc = 0;
            break;
        }
        target = to.path;
        created = true;
        if (VEMOCopyFileCopyFd(in, out.get(), size, opt.pfnProgress, opt.pfnCancel) != 0) {
            *pCancelled = VLIBCErrorStateCode() == VLIBERR_CANCELLED;
            rc = *pCancelled ? 0 : -1;
            RemoveMade(to, out.get());
            created = false;
            break;
        }
        if (!IsFat(dstFsType)) ApplyOwner(out.get(), opt, vst.st_uid, vst.st_gid, target.c_str(), euid);
        // A file this call made holds no SMB word yet: the source's bits are
        // its word, stored at once.
        int64_t dstSmbAttr = -1;
        if (made) {
            const uint32_t bits = vst.st_smbattr & (VEMO_SMB_ARCHIVE | VEMO_SMB_HIDDEN | VEMO_SMB_SYSTEM);
            if (bits == 0 || VEMOSmbAttrSet(out.get(), bits) == 0) dstSmbAttr = bits;
            else VEMO_LOG_PRI(LOG_DEBUG, "F_SETSMB(%s): (errno:%d %m)", target.c_str(), errno);
        } else {
            ApplySmbBits(out.get(), vst.st_smbattr, target.c_str(), LOG_DEBUG);
        }
        ApplyTimes(out.get(), target.c_str(), vst, euid);
        // The tool is given the two files this call holds, never their
        // names, which anyone who may write the folders can swap.
        if (opt.copyAcl &&
            !RunAclTool("-copy", ChildDescriptorPath(in).c_str(), ChildDescriptorPath(out.get()).c_str()))
            VEMO_LOG("Failed to copy ACL from [%s] to [%s]", src, target.c_str());
        vemo::ea::CopyHints eaHints;
        eaHints.noStore = hints.noStore;
        eaHints.dstFd = out.get();
        // The ACL tool writes ACLs, never the SMB word.
        eaHints.dstSmbAttr = dstSmbAttr;
        vemo::ea::CopyStore(src, target.c_str(), opt.move, opt.copyEaDir, srcFsType, dstFsType, inShare,
                            opt.noMediaIndex != 1, eaHints);
        if (hints.inheritAcl && !RunAclTool("-enforce-inherit", ChildDescriptorPath(out.get()).c_str()))
            VEMO_LOG("Failed to enforce ACL inheritance into [%s]", target.c_str());
        *pCopied = true;
        rc = 0;
    } while (false);

    if (rc != 0 && created) RemoveMade(to, out.get());
    if (rc != 0 && opt.pfnError) opt.pfnError(src, VLIBCErrorStateCode());
    inOwn.reset();
    out.reset();
    if (rc == 0 && *pCopied && opt.move && !*pCancelled && (srcDir < 0 || unlinkat(srcDir, srcName.c_str(), 0) != 0))
        VEMO_LOG("failed to remove(%s), reason=[(%d)%m]", src, errno);
    return rc;
}

}  // namespace vemo::copy
