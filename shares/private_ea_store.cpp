// Helpers of the attribute store's operations.
#include "vemo_ea_store.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_log.h"
#include "vemo_ea.h"
#include "vemo_fs_info.h"
#include "vemo_index.h"
#include "vlibc_proc.h"

namespace vemo::ea {

// Finds, makes, fills and empties the folders and files that hold attributes, working through held
// descriptors so that a name swapped for a link does not redirect a step. Store folders are made
// under RootScope, which raises the effective user to root and restores it on exit.
// PrepareStoreDir picks the path and goes through OpenStoreDir, which leaves each level to
// MakeStoreDirAt. Failures come back as an invalid descriptor or a nonzero result.
bool g_keepEAStream = false;

// pNotice[1] switches the media index notice and pNotice[0] the findex one, each sent only when
// the entry is 1; a null array sends both.
void SendIndexNotices(const int *pNotice, int mediaEvent, int findexEvent, const char *szPath, const char *szPath2)
{
    if (!pNotice || pNotice[1] == 1) VEMOIndexAdd(szPath, szPath2, mediaEvent);
    if (!pNotice || pNotice[0] == 1) VEMOIndexFindexAdd(szPath, szPath2, findexEvent);
}

// The terminating zero is copied too, so buf must have room for s.size() + 1 bytes.
void CopyOut(const std::string &s, char *buf) { memcpy(buf, s.c_str(), s.size() + 1); }

// A process that is already effective root leaves switched_ unset, so the destructor has nothing
// to undo. A refused seteuid clears ok_, and callers test Ok() before they make anything.
RootScope::RootScope()
{
    saved_ = geteuid();
    if (saved_ == 0) return;
    if (seteuid(0) != 0) {
        ok_ = false;
        return;
    }
    switched_ = true;
}

RootScope::~RootScope()
{
    if (switched_ && seteuid(saved_) != 0) VEMO_LOG("Fail to seteuid() back. %m");
}

namespace {

// Root's own links are followed this deep at most.
constexpr int kAttrLinkDepth = 8;

// Follows root's links itself, one recursion per link, so that each target is walked and checked
// like the first path. With depth starting at 0 and a limit of 8, eight links are followed and the
// ninth ends in ELOOP.
UniqueFd HoldAttrTargetAt(const std::string &path, std::string *name, int depth)
{
    std::string last;
    UniqueFd parent = DirOpenParent(path.c_str(), &last);
    if (!parent.valid()) return parent;
    // O_PATH together with O_NOFOLLOW opens a link itself instead of failing on it, so fstat can
    // tell its type and owner.
    UniqueFd fd(openat(parent.get(), last.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0) return UniqueFd();
    if (!S_ISLNK(st.st_mode)) {
        *name = DescriptorPath(fd.get());
        return fd;
    }
    // A link only root could have made leads on, walked the same way;
    // another user's link is never followed.
    if (st.st_uid != 0 || depth >= kAttrLinkDepth) {
        VEMO_LOG("%s is a link, left alone", path.c_str());
        VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        errno = ELOOP;
        return UniqueFd();
    }
    char target[kPathMax];
    ssize_t n = readlinkat(parent.get(), last.c_str(), target, sizeof target);
    // readlinkat cuts a long target without an error, so a result that fills the buffer may be
    // incomplete and is refused.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) {
        errno = ELOOP;
        return UniqueFd();
    }
    std::string next(target, static_cast<size_t>(n));
    // A relative target counts from the folder that holds the link.
    if (next[0] != '/') next = DirPart(path) + next;
    return HoldAttrTargetAt(next, name, depth + 1);
}

}  // namespace

UniqueFd HoldAttrTarget(const char *path, std::string *name)
{
    if (IsDescriptorPath(path)) {
        *name = path;
        return DescriptorPathOpen(path, O_PATH);
    }
    return HoldAttrTargetAt(path, name, 0);
}

// Holds a regular file open and gives it the owner's execute bit while the scope lives. Root is
// kept until the destructor only if the bit was added here, as taking it away again may need root.
// A failed fchmod is only logged and leaves error_ at 0.
ForkModeScope::ForkModeScope(const char *path)
{
    // Opened as root, as the fork view is used when the bit must be set.
    saved_ = geteuid();
    if (saved_ != 0) {
        if (seteuid(0) == 0) switched_ = true;
        else VEMO_LOG("Fail to seteuid(0). %m");
    }
    fd_ = IsDescriptorPath(path) ? DescriptorPathOpen(path, O_RDONLY | O_NONBLOCK)
                                 : EntryOpen(path, O_RDONLY | O_NONBLOCK);
    struct stat st;
    if (!fd_.valid() || fstat(fd_.get(), &st) != 0) {
        error_ = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else {
        mode_ = st.st_mode;
        if (!(mode_ & S_IXUSR)) {
            // The mask drops the file type bits: mode 0100644 becomes 0644 and is set as 0744, and
            // the destructor puts 0644 back.
            if (fchmod(fd_.get(), (mode_ & 07777) | S_IXUSR) == 0) chmodded_ = true;
            else VEMO_LOG("Fail to chmod. %m");
        }
    }
    if (error_ != 0) {
        if (error_ == ELOOP) VEMO_LOG("%s is a link, left alone", path);
        fd_.reset();
    }
    // A file that has the bit is reached as the caller.
    if (switched_ && !chmodded_) {
        if (seteuid(saved_) != 0) VEMO_LOG("Fail to seteuid() back. %m");
        switched_ = false;
    }
    errno = error_;
}

// The mode goes back before the user does, since the fchmod may need root. errno is kept so that
// the caller still sees the error of its own work.
ForkModeScope::~ForkModeScope()
{
    int saved = errno;
    if (chmodded_ && fchmod(fd_.get(), mode_ & 07777) != 0) VEMO_LOG("Fail to chmod. %m");
    if (switched_ && seteuid(saved_) != 0) VEMO_LOG("Fail to seteuid() back. %m");
    errno = saved;
}

bool LExists(const std::string &path)
{
    struct stat st;
    return EntryStat(path.c_str(), &st) == 0;
}

// Opens the folder `name`, making it if needed. Only a folder made by this call gets the ACL and
// the Finder flag; one that was there is returned as it is. A nonzero exit of the tool is logged
// and tolerated, while a negative result fails the call although the folder exists by then.
UniqueFd MakeStoreDirAt(int parentFd, const char *name, const std::string &path)
{
    bool made = false;
    UniqueFd fd = DirMakeAt(parentFd, name, 0777, true, &made);
    if (!fd.valid()) {
        if (errno == EEXIST) VEMO_LOG("%s is not a directory", path.c_str());
        VEMO_SET_ERR(VLIBERR_MKDIR);
        return fd;
    }
    if (!made) return fd;
    // The tool is given the folder made, by a descriptor it inherits (the
    // folder's own is closed on exec), whatever is at the name by then.
    UniqueFd inherited(fcntl(fd.get(), F_DUPFD, 3));
    if (!inherited.valid()) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return UniqueFd();
    }
    const std::string byFd = DescriptorPath(inherited.get());
    const char *argv[] = {"/usr/vemo/bin/vemoacltool", "-set-eadir-acl", byFd.c_str(), nullptr};
    int rc = VLIBCProcExecv(argv[0], const_cast<char *const *>(argv), 1);
    // Closed right after the tool has run, so that later child processes do not inherit it.
    inherited.reset();
    if (rc < 0) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return UniqueFd();
    }
    if (rc != 0) VEMO_LOG("%s -set-eadir-acl %s exited with %d", argv[0], path.c_str(), rc);
    if (VEMOGetFSType(path.c_str(), 0) == FS_TYPE_HFSPLUS) {
        unsigned char finderInfo[32] = {};
        finderInfo[8] = 0x40;  // the Finder's invisible flag
        if (VEMOEAXattrSet(DescriptorPath(fd.get()).c_str(), VEMO_EA_FINDERINFO_NAME, finderInfo, sizeof finderInfo,
                           0) != 0) {
            VEMO_SET_ERR(VLIBERR_STEP_FAILED);
            return UniqueFd();
        }
    }
    return fd;
}

// With perFile, `dir` is split at its last slash and both levels are made in turn:
// /volume1/a/@eaDir/f gives the store /volume1/a/@eaDir and the name f. Without it, `dir` itself
// is the store folder.
UniqueFd OpenStoreDir(const std::string &dir, bool perFile)
{
    std::string store = dir, name;
    if (perFile) {
        size_t slash = dir.rfind('/');
        if (slash == std::string::npos) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return UniqueFd();
        }
        store = dir.substr(0, slash);
        name = dir.substr(slash + 1);
    }
    // New store folders belong to root.
    RootScope root;
    if (!root.Ok()) {
        VEMO_SET_ERR(VLIBERR_MKDIR);
        return UniqueFd();
    }
    UniqueFd fd;
    if (store.empty()) {
        fd = DirOpenNoFollow("/");  // a per-file folder right below the root
    } else {
        std::string storeName;
        UniqueFd parent = DirOpenParent(store.c_str(), &storeName);
        if (!parent.valid()) {
            VEMO_LOG("Failed to open the folder of %s. %m", store.c_str());
            VEMO_SET_ERR(VLIBERR_MKDIR);
            return parent;
        }
        fd = MakeStoreDirAt(parent.get(), storeName.c_str(), store);
    }
    if (!fd.valid() || !perFile) return fd;
    return MakeStoreDirAt(fd.get(), name.c_str(), dir);
}

namespace {

// Removes the per-file folder `name` of the store folder `storeFd`. Users
// may keep adding entries to it while it is emptied, so it is first moved
// aside (one rename, which they cannot stop) and removed there; what they
// add meanwhile can only keep the moved copy, which is logged.
int RemovePerFileDir(int storeFd, const std::string &name)
{
    struct stat st;
    if (fstatat(storeFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : -1;
    // Only a folder can gain entries while it is removed, so anything else at the name needs no
    // rename.
    if (!S_ISDIR(st.st_mode)) return TreeRemoveAt(storeFd, name.c_str());
    for (int i = 0; i < 100; ++i) {
        std::string aside = ".removing." + std::to_string(getpid()) + "." + std::to_string(i);
        // RENAME_NOREPLACE turns a name already taken into EEXIST, and the next number is tried.
        // Any other error falls through to removal in place.
        if (renameat2(storeFd, name.c_str(), storeFd, aside.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) continue;
            break;
        }
        // The name is free once the rename is done, which is what the caller needs, so leftovers
        // do not fail the call.
        if (TreeRemoveAt(storeFd, aside.c_str()) != 0) VEMO_LOG("Failed to remove %s. %m", aside.c_str());
        return 0;
    }
    return TreeRemoveAt(storeFd, name.c_str());
}

}  // namespace

// `buf` receives the folder's path and must hold kPathMax bytes. Each kind but VEMO_EA_KIND_DIR is
// treated as a stream, whose folder keeps its contents; a per-file folder is removed and made
// anew.
UniqueFd PrepareStoreDir(int kind, const char *path, char *buf)
{
    int dirKind = kind == VEMO_EA_KIND_DIR ? VEMO_EA_KIND_DIR : VEMO_EA_KIND_STREAM;
    if (VEMOEADirPath(dirKind, path, buf, static_cast<int>(kPathMax)) != 0) {
        VEMO_LOG("Failed to get EA path of %s.\n", path);
        return UniqueFd();
    }
    if (dirKind == VEMO_EA_KIND_STREAM) return OpenStoreDir(buf, false);
    // A per-file folder is emptied by making it again.
    std::string dir(buf);
    size_t slash = dir.rfind('/');
    // The store folder stays open from the removal to the making, so both act in the same folder.
    UniqueFd store = OpenStoreDir(slash == std::string::npos ? std::string() : dir.substr(0, slash), false);
    if (!store.valid()) return store;
    const std::string name = BasePart(dir);
    if (RemovePerFileDir(store.get(), name) != 0) {
        VEMO_LOG("Failed to rm -rf %s.\n", buf);
        return UniqueFd();
    }
    RootScope root;
    if (!root.Ok()) {
        VEMO_SET_ERR(VLIBERR_MKDIR);
        return UniqueFd();
    }
    return MakeStoreDirAt(store.get(), name.c_str(), dir);
}

namespace {

// The umask can only be read by setting it, so the old value is put back at once.
mode_t CurrentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

// Returns a descriptor the caller must close, or -1. O_TRUNC is held back until the file is known
// to be regular and to have a single hard link, so a refused file keeps its contents.
int OpenStoreFile(const char *path, int flags)
{
    std::string name;
    const UniqueFd dir = DirOpenParent(path, &name);
    if (!dir.valid()) return -1;
    UniqueFd fd(openat(dir.get(), name.c_str(), (flags & ~O_TRUNC) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0777));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
        errno = S_ISREG(st.st_mode) ? EMLINK : EINVAL;
        return -1;
    }
    // O_NONBLOCK was added to keep the open from waiting on a FIFO; it is cleared unless the
    // caller asked for it.
    if (!(flags & O_NONBLOCK) && fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) return -1;
    if ((flags & O_TRUNC) && ftruncate(fd.get(), 0) != 0) return -1;
    return fd.release();
}

// An existing regular target passes on its own mode; otherwise the source's mode less the umask is
// used, so 0666 under a umask of 022 gives 0644.
int CopyStreamAt(int srcDir, const char *srcName, int dstDir, const char *dstName)
{
    struct stat src, dst;
    if (fstatat(srcDir, srcName, &src, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    // Only root may give the copy another's owner; anyone else's copy is
    // its own.
    if (fstatat(dstDir, dstName, &dst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(dst.st_mode)) {
        bool keepOwner = geteuid() == 0;
        return FileCopyAt(srcDir, srcName, dstDir, dstName, dst.st_mode & 07777, keepOwner ? dst.st_uid : (uid_t)-1,
                          keepOwner ? dst.st_gid : (gid_t)-1);
    }
    return FileCopyAt(srcDir, srcName, dstDir, dstName, src.st_mode & 07777 & ~CurrentUmask());
}

int CopyStreamPath(const char *from, const char *to)
{
    std::string fromName, toName;
    UniqueFd fromDir = DirOpenParent(from, &fromName);
    if (!fromDir.valid()) return -1;
    UniqueFd toDir = DirOpenParent(to, &toName);
    if (!toDir.valid()) return -1;
    return CopyStreamAt(fromDir.get(), fromName.c_str(), toDir.get(), toName.c_str());
}

// Only a move across file systems (EXDEV) falls back to copying. The source is unlinked after the
// copy succeeded, so a failed copy leaves it in place, and a source that is gone by then counts as
// moved.
int MoveFileAt(int fromDir, const char *fromName, int toDir, const char *toName)
{
    if (renameat(fromDir, fromName, toDir, toName) == 0) return 0;
    if (errno != EXDEV) return -1;
    struct stat st;
    if (fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (FileCopyAt(fromDir, fromName, toDir, toName, st.st_mode & 07777, st.st_uid, st.st_gid) != 0) return -1;
    return unlinkat(fromDir, fromName, 0) == 0 || errno == ENOENT ? 0 : -1;
}

// A missing entry or a missing folder on the way counts as removed, so the call can be repeated.
int RemoveInFolder(const std::string &path, bool tree)
{
    std::string name;
    UniqueFd dir = DirOpenParent(path.c_str(), &name);
    if (!dir.valid()) return errno == ENOENT ? 0 : -1;
    if (tree) return TreeRemoveAt(dir.get(), name.c_str());
    return unlinkat(dir.get(), name.c_str(), 0) == 0 || errno == ENOENT ? 0 : -1;
}

}  // namespace vemo::ea

#include "vemo_ea_upgrade.h"

namespace vemo::ea {

// A folder that still has entries is left alone and counts as success; EEXIST is the other error
// POSIX allows for that case.
int RemoveEmptyPerFileDir(const std::string &dir)
{
    // Removed in the folder that holds it: a link at the name is not a
    // folder to remove, one on the way is never followed.
    std::string name;
    UniqueFd parent = DirOpenParent(dir.c_str(), &name);
    if (!parent.valid()) {
        if (errno == ENOENT) return 0;
        VEMO_LOG("%s is not reached without links, %m", dir.c_str());
    } else if (unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOTEMPTY || errno == EEXIST ||
               errno == ENOENT) {
        return 0;
    }
    VEMO_SET_ERR(VLIBERR_REMOVE);
    return -1;
}

}  // namespace vemo::ea
