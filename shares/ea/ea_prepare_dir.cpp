// EAPrepareDir: ensures a file's store directory, or makes its per-file
// directory anew and empty.
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

extern "C" int EAPrepareDir(int kind, const char *szPath, char *szBuf)
try {
    if (!VEMO_ARG_OK(NULL != szPath && NULL != szBuf, 0)) return -1;
    return vemo::ea::PrepareStoreDir(kind, szPath, szBuf).valid() ? 0 : -1;
}
VEMO_GUARD_END(-1)
