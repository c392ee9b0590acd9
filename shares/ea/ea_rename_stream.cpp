// EARenameStream: moves one stream, or the per-file directory, of a file to
// its new name.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

namespace {

// A per-file folder carried to another device: a folder made there as the
// store makes it, its regular files moved into it (mode and owner kept),
// then the source's folder removed. 0, or -1 with errno (the source keeps
// what did not arrive).
int MoveDirAcross(int fromDir, const char *fromName, int toDir, const char *toName, const std::string &to)
{
    vemo::UniqueFd src(openat(fromDir, fromName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!src.valid()) return -1;
    vemo::UniqueFd dst;
    {
        vemo::ea::RootScope root;
        dst = vemo::ea::MakeStoreDirAt(toDir, toName, to);
    }
    if (!dst.valid()) return -1;
    int listFd = fcntl(src.get(), F_DUPFD_CLOEXEC, 0);
    DIR *d = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!d) {
        if (listFd >= 0) close(listFd);
        return -1;
    }
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(d);
    for (const std::string &name : names) {
        struct stat st;
        if (fstatat(src.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (vemo::ea::MoveFileAt(src.get(), name.c_str(), dst.get(), name.c_str()) != 0) return -1;
    }
    return vemo::TreeRemoveAt(fromDir, fromName);
}

}  // namespace

extern "C" int EARenameStream(int kind, const char *szOldPath, const char *szNewPath, const char *szStream)
try {
    if (!szOldPath || !szNewPath || (kind != VEMO_EA_KIND_DIR && kind != VEMO_EA_KIND_STREAM) ||
        (kind == VEMO_EA_KIND_STREAM && !szStream)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char from[vemo::ea::kPathMax], to[vemo::ea::kPathMax];
    if (kind == VEMO_EA_KIND_STREAM) {
        int up = VEMOEAUpgrade(szOldPath, szStream);
        if (up == 2) return 0;
        if (up < 0) return -1;
        if (EAPath(kind, szOldPath, szStream, from, sizeof from) != 0 ||
            EAPath(kind, szNewPath, szStream, to, sizeof to) != 0)
            return -1;
    } else if (VEMOEADirPath(kind, szOldPath, from, sizeof from) != 0 ||
               VEMOEADirPath(kind, szNewPath, to, sizeof to) != 0) {
        return -1;
    }
    // Each entry is looked at in the folder that holds it, reached
    // without another user's link, and never followed itself.
    std::string fromName;
    vemo::UniqueFd fromDir = vemo::DirOpenParent(from, &fromName);
    struct stat oldSt, newSt;
    if (kind == VEMO_EA_KIND_DIR) {
        if (!fromDir.valid() && errno != ENOENT) {
            VEMO_SET_ERR(VLIBERR_RENAME);
            return -1;
        }
        if (!fromDir.valid() || fstatat(fromDir.get(), fromName.c_str(), &oldSt, AT_SYMLINK_NOFOLLOW) != 0) return 0;
        std::string newName;
        vemo::UniqueFd newDir = vemo::DirOpenParent(to, &newName);
        if (newDir.valid() && fstatat(newDir.get(), newName.c_str(), &newSt, AT_SYMLINK_NOFOLLOW) == 0) {
            // A name that differs only in case may reach the same
            // directory (so may a link beside it: only what it leads to
            // is compared, nothing is done through it).
            if (fstatat(newDir.get(), newName.c_str(), &newSt, 0) == 0 && oldSt.st_dev == newSt.st_dev &&
                oldSt.st_ino == newSt.st_ino)
                return 0;
            if (EARemoveStore(VEMO_EA_KIND_DIR, szNewPath) != 0) return -1;
        }
    }
    // Also after the target's store went: its emptied store directory
    // was removed with it. Both folders are held by descriptor from here.
    char storeDir[vemo::ea::kPathMax];
    if (VEMOEADirPath(VEMO_EA_KIND_STREAM, szNewPath, storeDir, sizeof storeDir) != 0) return -1;
    vemo::UniqueFd toDir = vemo::ea::OpenStoreDir(storeDir, false);
    if (!toDir.valid()) return -1;
    const std::string toName = vemo::ea::BasePart(to);
    int rc = -1;
    if (fromDir.valid()) {
        rc = renameat(fromDir.get(), fromName.c_str(), toDir.get(), toName.c_str());
        if (rc != 0 && errno == EXDEV)
            rc = kind == VEMO_EA_KIND_DIR
                     ? MoveDirAcross(fromDir.get(), fromName.c_str(), toDir.get(), toName.c_str(), to)
                     : vemo::ea::MoveFileAt(fromDir.get(), fromName.c_str(), toDir.get(), toName.c_str());
    }
    if (rc != 0) {
        VEMO_SET_ERR(VLIBERR_RENAME);
        return -1;
    }
    VEMOEARemoveEmptyDir(from);
    return 0;
}
VEMO_GUARD_END(-1)
