// EARenameStream: moves one stream, or the per-file directory, of a file to
// its new name.
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vlibc_proc.h"

extern "C" int EARenameStream(int kind, const char *szOldPath, const char *szNewPath, const char *szStream)
{
    return vemo::Guarded(-1, [&]() -> int {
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
        } else {
            if (VEMOEADirPath(kind, szOldPath, from, sizeof from) != 0 ||
                VEMOEADirPath(kind, szNewPath, to, sizeof to) != 0)
                return -1;
            struct stat st;
            if (stat(from, &st) != 0) return 0;
        }
        struct stat oldSt, newSt;
        if (kind == VEMO_EA_KIND_DIR && stat(to, &newSt) == 0) {
            // A name that differs only in case may reach the same directory.
            if (stat(from, &oldSt) == 0 && oldSt.st_dev == newSt.st_dev && oldSt.st_ino == newSt.st_ino) return 0;
            if (EARemoveStore(VEMO_EA_KIND_DIR, szNewPath) != 0) return -1;
        }
        // Also after the target's store went: its emptied store directory
        // was removed with it.
        char storeDir[vemo::ea::kPathMax];
        if (VEMOEADirPath(VEMO_EA_KIND_STREAM, szNewPath, storeDir, sizeof storeDir) != 0 ||
            VEMOEAMkdir(0, storeDir) != 0)
            return -1;
        if (rename(from, to) != 0) {
            if (errno != EXDEV || VLIBCProcExec("/bin/mv", from, to, static_cast<char *>(nullptr)) != 0) {
                VEMO_SET_ERR(VLIBERR_RENAME);
                return -1;
            }
        }
        VEMOEARemoveEmptyDir(from);
        return 0;
    });
}
