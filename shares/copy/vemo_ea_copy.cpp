// VEMOEACopy: carries a file's attribute store to its copy, in the form
// the destination's file-system kind keeps it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "platform/vemo_xstat.h"
#include "vemo_copy.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_fs_info.h"
#include "vemo_index.h"
#include "vlibc_error.h"

namespace {

using vemo::ea::kPathMax;

bool IsFat(int kind) { return kind == FS_TYPE_VFAT || kind == FS_TYPE_NTFS; }
bool IsExt(int kind) { return kind == FS_TYPE_EXT3; }

#define EACOPY_FAIL_LOG(src, dst) VEMO_LOG(VEMO_ERR_FMT "Failed to cp [%s]->[%s]. %m", VEMO_ERR_ARGS, (src), (dst))

// The kind of the destination's folder; -1 (logged) without one.
int DestinationKind(const char *dst)
{
    const char *slash = strrchr(dst, '/');
    if (!slash) {
        VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) Failed to strrchr '/' of %s, reason=%s.\n", __FILE_NAME__, __LINE__,
                     "VEMOEACopy", dst, strerror(errno));
        return -1;
    }
    std::string parent(dst, static_cast<size_t>(slash - dst));
    return VEMOGetFSType(parent.empty() ? "/" : parent.c_str(), 0);
}

bool PathTooLong() { return VLIBCErrorStateCode() == VLIBERR_NAME_TOO_LONG; }

enum class Phase { Done, Stop, Fail };

// The "._" companion of the source and destination when either side is
// FAT or NTFS. `used` gets the source file the copy read (to remove on a
// move); Stop ends the call with 0 (nothing to copy, or a path too long).
Phase CompanionPhase(const char *src, const char *dst, int srcKind, int dstKind, std::string &used)
{
    char from[kPathMax], to[kPathMax];
    if (IsFat(srcKind) && IsFat(dstKind)) {
        if (VEMOEAAdPath(src, from, sizeof from) != 0 || VEMOEAAdPath(dst, to, sizeof to) != 0) {
            if (!PathTooLong()) return Phase::Fail;
            VEMO_LOG("filename too long: [%s].", src);
            VEMO_LOG("filename too long: [%s].", dst);
            return Phase::Stop;
        }
        // No companion: nothing to copy.
        if (!vemo::ea::LExists(from)) return Phase::Done;
        if (vemo::ea::CopyStreamPath(from, to) != 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) Failed to cp -f %s.\n", __FILE_NAME__, __LINE__, "VEMOEACopy", from);
            return Phase::Fail;
        }
        used = from;
        return Phase::Done;
    }
    if (IsFat(srcKind) && IsExt(dstKind)) {
        char dir[kPathMax];
        if (VEMOEAAdPath(src, from, sizeof from) != 0 || EAPrepareDir(VEMO_EA_KIND_STREAM, dst, dir) != 0 ||
            EAPath(VEMO_EA_KIND_STREAM, dst, VEMO_EA_RESOURCE_NAME, to, sizeof to) != 0) {
            if (PathTooLong()) {
                VEMO_LOG("filename too long: [%s].", src);
                return Phase::Stop;
            }
            VEMO_LOG_ERRSTATE("Fail to generate path.");
            return Phase::Fail;
        }
        if (!vemo::ea::LExists(from)) return Phase::Done;
        int rc = EACopyAdoubleV2(from, to, 1);
        if (rc < 0) {
            VEMO_LOG("Failed to copy %s to %s, reason = %d.\n", from, to, rc);
            return Phase::Fail;
        }
        used = from;
        return Phase::Done;
    }
    if (IsExt(srcKind) && IsFat(dstKind)) {
        int up = VEMOEAUpgrade(src, VEMO_EA_RESOURCE_NAME);
        if (up == 2) return Phase::Stop;
        if (up < 0) {
            VEMO_LOG_ERRSTATE("Fail to upgrade %s. VemoErr=", VEMO_EA_RESOURCE_NAME);
            return Phase::Fail;
        }
        if (EAPath(VEMO_EA_KIND_STREAM, src, VEMO_EA_RESOURCE_NAME, from, sizeof from) != 0) {
            VEMO_LOG("Fail to generate path of %s.", src);
            return Phase::Fail;
        }
        if (VEMOEAAdPath(dst, to, sizeof to) != 0) {
            if (PathTooLong()) {
                VEMO_LOG("filename too long: [%s].", dst);
                return Phase::Stop;
            }
            VEMO_LOG("Fail to generate path of %s.", dst);
            return Phase::Fail;
        }
        char mapped[kPathMax];
        if (VEMOCopyReplaceFatReservedChar(to, mapped, sizeof mapped) != 0) return Phase::Fail;
        int rc = EACopyAdoubleV2(from, mapped, 0);
        if (rc < 0) {
            VEMO_LOG("Failed to copy %s to %s, reason = %d.", from, mapped, rc);
            return Phase::Fail;
        }
        used = from;
    }
    return Phase::Done;
}

// The stream matrix; its failures are logged only. Whether it copied all.
bool CopyStreams(const char *src, const char *dst, int srcKind, int dstKind, int blMove)
{
    bool ok = true;
    if ((IsExt(srcKind) && IsExt(dstKind)) || dstKind == FS_TYPE_CIFS || srcKind == FS_TYPE_CIFS) {
        ok = EACopyStreamFile(src, dst, VEMO_EA_RESOURCE_NAME, blMove) == 0;
        ok = EACopyStreamFile(src, dst, VEMO_EA_STREAM_NAME, blMove) == 0 && ok;
    } else if (IsExt(srcKind) && dstKind == FS_TYPE_HFSPLUS) {
        int rc = EACopyStreamToXattr(src, dst, blMove);
        if (rc >= 0) sync();
        ok = rc == 0;
    } else if (IsExt(srcKind) && IsFat(dstKind)) {
        ok = EACopyStreamToAdouble(src, dst) == 0;
    } else if (srcKind == FS_TYPE_HFSPLUS && dstKind == FS_TYPE_HFSPLUS) {
        int failed = vemo::ea::CopyNativeToNative(src, dst);
        if (failed == 0) sync();
        ok = failed == 0;
    } else if (srcKind == FS_TYPE_HFSPLUS && IsExt(dstKind)) {
        ok = vemo::ea::CopyNativeToStreams(src, dst) == 0;
    } else if (IsFat(srcKind) && IsExt(dstKind)) {
        ok = EACopyAdoubleToStream(src, dst) == 0;
    }
    if (!ok) EACOPY_FAIL_LOG(src, dst);
    return ok;
}

void RemoveTree(const char *path)
{
    if (vemo::ea::RemoveInFolder(path, true) != 0) VEMO_LOG("Failed to rm -rf %s. %m", path);
}

// Moves one regular entry of a per-file folder to the destination's and
// makes it 0777 there. The entry is held open while it moves, and changed
// only when that very file has arrived: whatever is at either name by then,
// no other file is changed.
bool MoveEntry(int fromDir, int toDir, const char *name)
{
    struct stat held, arrived;
    vemo::UniqueFd fd = vemo::OpenRegularNoFollowAt(fromDir, name, O_RDONLY | O_NONBLOCK, &held);
    if (!fd.valid()) return false;
    if (renameat(fromDir, name, toDir, name) != 0) {
        if (errno != EXDEV) return false;
        // Across devices: a copy of its own, as mv made it.
        if (vemo::FileCopyAt(fromDir, name, toDir, name, 0777, held.st_uid, held.st_gid) != 0) return false;
        return unlinkat(fromDir, name, 0) == 0 || errno == ENOENT;
    }
    if (fstatat(toDir, name, &arrived, AT_SYMLINK_NOFOLLOW) != 0 || arrived.st_dev != held.st_dev ||
        arrived.st_ino != held.st_ino || held.st_nlink != 1) {
        VEMO_LOG("%s changed while it was moved, its mode is left as it is", name);
        return true;
    }
    if (fchmod(fd.get(), 0777) != 0) VEMO_LOG("Failed to chmod %s. %m", name);
    return true;
}

// Moves or copies the regular files of the source's per-file directory into
// the destination's. Both folders are held by descriptor. 0, or -1.
int CopyPerFileDir(const char *src, const char *dst, int blMove)
{
    char from[kPathMax], to[kPathMax];
    if (VEMOEADirPath(VEMO_EA_KIND_DIR, src, from, sizeof from) != 0) return -1;
    std::string fromName;
    vemo::UniqueFd fromStore = vemo::DirOpenParent(from, &fromName);
    if (!fromStore.valid()) return 0;
    vemo::UniqueFd fromDir(openat(fromStore.get(), fromName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fromDir.valid()) return 0;
    // A failure keeps the source's entries where they are.
    vemo::UniqueFd toDir = vemo::ea::PrepareStoreDir(VEMO_EA_KIND_DIR, dst, to);
    if (!toDir.valid()) return -1;
    int listFd = fcntl(fromDir.get(), F_DUPFD_CLOEXEC, 0);
    DIR *dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        VEMO_LOG("Failed to opendir %s, reason = %s.", from, strerror(errno));
        if (listFd >= 0) close(listFd);
        return -1;
    }
    std::vector<std::string> names;
    while (struct dirent *e = readdir(dir))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(dir);
    bool allMoved = true;
    for (const std::string &name : names) {
        struct stat st;
        bool regular = fstatat(fromDir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        if (!regular) {
            if (blMove && vemo::TreeRemoveAt(fromDir.get(), name.c_str()) != 0)
                VEMO_LOG("Failed to rm -rf %s/%s. %m", from, name.c_str());
            continue;
        }
        bool ok = blMove ? MoveEntry(fromDir.get(), toDir.get(), name.c_str())
                         : vemo::FileCopyAt(fromDir.get(), name.c_str(), toDir.get(), name.c_str(), 0777) == 0;
        if (!ok) {
            VEMO_LOG("Failed to cp -f %s/%s. %m", from, name.c_str());
            allMoved = false;
        }
    }
    // An entry whose move failed keeps the directory.
    if (blMove && allMoved && vemo::TreeRemoveAt(fromStore.get(), fromName.c_str()) != 0)
        VEMO_LOG("Failed to rm -rf %s. %m", from);
    return 0;
}

// The index notices of the copy or move. An index that cannot be reached
// is no failure of the copy: the error state is kept as it was.
void SendNotices(const char *src, const char *dst, int blMove, int blFindexNotice, int blMediaNotice)
{
    const char *file = VLIBCErrorStateFile();
    int code = VLIBCErrorStateCode(), line = VLIBCErrorStateLine();
    if (blMove) {
        if (blMediaNotice) VEMOIndexAdd(dst, src, VEMO_MEDIA_FILE_RENAME);
        if (blFindexNotice) {
            VEMOIndexFindexAdd(src, NULL, VEMO_FINDEX_MOVE_OUT);
            VEMOIndexFindexAdd(dst, NULL, VEMO_FINDEX_MOVE_IN);
        }
    } else if (blMediaNotice || blFindexNotice) {
        struct stat st;
        bool isDir = vemo::EntryStat(dst, &st) == 0 && S_ISDIR(st.st_mode);
        if (blMediaNotice) VEMOIndexAdd(dst, NULL, isDir ? VEMO_MEDIA_FOLDER_ADD : VEMO_MEDIA_FILE_ADD);
        if (blFindexNotice) VEMOIndexFindexAdd(dst, NULL, VEMO_FINDEX_ADD);
    }
    VLIBCErrorStateSet(code, file, line);
}

}  // namespace

namespace vemo::ea {

int CopyStore(const char *szSrc, const char *szDst, int blMove, int blEaDir, int srcFsType, int dstFsType,
              int blFindexNotice, int blMediaNotice, const CopyHints &hints)
{
    if (!VEMO_ARG_OK(NULL != szSrc && NULL != szDst, 0)) return -1;
    int srcKind = srcFsType == -1 ? VEMOGetFSType(szSrc, 1) : srcFsType;
    if (srcKind < 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) Failed to get fs type of %s.\n", __FILE_NAME__, __LINE__, "VEMOEACopy", szSrc);
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    int dstKind = dstFsType == -1 ? DestinationKind(szDst) : dstFsType;
    if (dstKind < 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s:%d(%s) Failed to get fs type of %s.\n", __FILE_NAME__, __LINE__, "VEMOEACopy", szDst);
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }

    std::string used;
    bool companion = IsFat(srcKind) || IsFat(dstKind);
    // Without a store beside the source, the upgrades, the stream copy
    // between folder-kept stores and the per-file directory find nothing:
    // they are skipped. HFS+ keeps its attributes in the file itself, and
    // the FAT companion steps prepare the destination's store: those run.
    bool skipStore = hints.noStore && !companion && srcKind != FS_TYPE_HFSPLUS &&
                     ((IsExt(srcKind) && IsExt(dstKind)) || dstKind == FS_TYPE_CIFS || srcKind == FS_TYPE_CIFS);
    if (companion) {
        Phase phase = CompanionPhase(szSrc, szDst, srcKind, dstKind, used);
        if (phase == Phase::Stop) return 0;
        if (phase == Phase::Fail) return -1;
    } else {
        blEaDir = 1;
    }

    if (!skipStore) {
        if (IsExt(srcKind)) {
            if (VEMOEAUpgrade(szSrc, VEMO_EA_RESOURCE_NAME) < 0)
                VEMO_LOG_ERRSTATE("Fail to upgrde VemoResource of %s.", szSrc);
            if (VEMOEAUpgrade(szSrc, VEMO_EA_STREAM_NAME) < 0)
                VEMO_LOG_ERRSTATE("Fail to upgrde eastream of %s.", szSrc);
        }
        bool streamsCopied = CopyStreams(szSrc, szDst, srcKind, dstKind, blMove);

        char path[kPathMax];
        // A move removes only what reached the destination.
        if (blMove && streamsCopied) {
            if (IsExt(srcKind) && IsFat(dstKind)) {
                int up = VEMOEAUpgrade(szSrc, VEMO_EA_STREAM_NAME);
                if ((up == 0 || up == 1) &&
                    EAPath(VEMO_EA_KIND_STREAM, szSrc, VEMO_EA_STREAM_NAME, path, sizeof path) == 0)
                    vemo::ea::RemoveInFolder(path, false);
                if (!blEaDir && VEMOEADirPath(VEMO_EA_KIND_DIR, szSrc, path, sizeof path) == 0) RemoveTree(path);
            }
            if (!used.empty() && vemo::ea::RemoveInFolder(used, false) != 0) VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        }

        if (blEaDir && CopyPerFileDir(szSrc, szDst, blMove) != 0) return -1;

        if (blMove && VEMOEADirPath(VEMO_EA_KIND_DIR, szSrc, path, sizeof path) == 0) VEMOEARemoveEmptyDir(path);
    }
    SendNotices(szSrc, szDst, blMove, blFindexNotice, blMediaNotice);
    // The store's steps may have written the destination's word; where
    // they were skipped, a word the caller knows stands.
    if (hints.dstFd >= 0 && skipStore && hints.dstSmbAttr >= 0) {
        const uint32_t known = static_cast<uint32_t>(hints.dstSmbAttr);
        if (!(known & VEMO_SMB_ARCHIVE)) VEMOSmbAttrSet(hints.dstFd, known | VEMO_SMB_ARCHIVE);
    } else if (hints.dstFd >= 0) {
        VEMOSmbAttrFcntl(hints.dstFd, F_SETSMB_ARCHIVE);
    } else {
        VEMOEAFileArchiveSet(szDst);
    }
    return 0;
}

}  // namespace vemo::ea

extern "C" int VEMOEACopy(const char *szSrc, const char *szDst, int blMove, int blEaDir, int srcFsType, int dstFsType,
                          int blFindexNotice, int blMediaNotice)
try {
    return vemo::ea::CopyStore(szSrc, szDst, blMove, blEaDir, srcFsType, dstFsType, blFindexNotice, blMediaNotice,
                               vemo::ea::CopyHints{});
}
VEMO_GUARD_END(-1)
