// VEMOEAMkdir: makes the store directory, or it and a per-file directory.
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

extern "C" int VEMOEAMkdir(int blPerFile, const char *szEADirPath)
try {
    if (!VEMO_ARG_OK(((void *)0) != szEADirPath, 0)) return -1;
    return vemo::ea::OpenStoreDir(szEADirPath, blPerFile != 0).valid() ? 0 : -1;
}
VEMO_GUARD_END(-1)
