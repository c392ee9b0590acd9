// EAOpenByKind: opens a stream file or a file of the per-file directory.
#include <errno.h>
#include <fcntl.h>

#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

// Any kind other than VEMO_EA_KIND_DIR is opened as a stream, and only O_CREAT makes the holding
// directory first.
extern "C" int EAOpenByKind(int kind, const char *szPath, const char *szStream, int flags)
try {
    if (!szPath || !szStream) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        errno = ENOENT;
        return -1;
    }
    char path[vemo::ea::kPathMax];
    if (EAPath(kind, szPath, szStream, path, sizeof path) != 0) return -1;
    if (flags & O_CREAT) {
        char dir[vemo::ea::kPathMax];
        int dirKind = kind == VEMO_EA_KIND_DIR ? VEMO_EA_KIND_DIR : VEMO_EA_KIND_STREAM;
        if (VEMOEADirPath(dirKind, szPath, dir, sizeof dir) != 0) return -1;
        if (VEMOEAMkdir(kind == VEMO_EA_KIND_DIR, dir) != 0) return -1;
    }
    if (kind == VEMO_EA_KIND_DIR) return vemo::ea::OpenStoreFile(path, flags);
    // O_CREAT is held back on the first try: an empty stream made here would make
    // EAUpgradeEAStream return 1 and leave the old attributes unconverted. Only ENOENT leads to
    // the upgrade, whose result is ignored.
    int fd = vemo::ea::OpenStoreFile(path, flags & ~O_CREAT);
    if (fd >= 0 || errno != ENOENT) return fd;
    VEMOEAUpgrade(szPath, szStream);
    return vemo::ea::OpenStoreFile(path, flags);
}
VEMO_GUARD_END(-1)
