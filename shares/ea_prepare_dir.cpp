// EAPrepareDir: ensures a file's store directory, or makes its per-file
// directory anew and empty.
#include "private/vemo_guarded.h"
#include "private/vemo_run.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

extern "C" int EAPrepareDir(int kind, const char *szPath, char *szBuf)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!VEMO_ARG_OK(NULL != szPath && NULL != szBuf, 0)) return -1;
        int dirKind = kind == VEMO_EA_KIND_DIR ? VEMO_EA_KIND_DIR : VEMO_EA_KIND_STREAM;
        if (VEMOEADirPath(dirKind, szPath, szBuf, static_cast<int>(vemo::ea::kPathMax)) != 0) {
            VEMO_LOG("Failed to get EA path of %s.\n", szPath);
            return -1;
        }
        // An existing store directory is kept (VEMOEAMkdir takes a real one
        // as made); a per-file directory is emptied by making it again.
        if (dirKind == VEMO_EA_KIND_DIR && vemo::ea::LExists(szBuf)) {
            if (vemo::RunCommand({"/bin/rm", "-rf", "--", szBuf}) != 0) {
                VEMO_LOG("Failed to rm -rf %s.\n", szBuf);
                return -1;
            }
        }
        return VEMOEAMkdir(dirKind == VEMO_EA_KIND_DIR ? 1 : 0, szBuf) == 0 ? 0 : -1;
    });
}
