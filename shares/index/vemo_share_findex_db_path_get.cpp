// VEMOShareFindexDBPathGet: where a share's file-index database lies.
#include "private/vemo_guarded.h"
#include "vemo_index.h"
#include "vemo_index_client.h"

// Checks its arguments, then lets ShareIndexFileByName build the path; success is the path's
// length rather than 0, and -1 also covers a buffer too small.
extern "C" int VEMOShareFindexDBPathGet(const char *szName, char *szOutDBPath, int cbOutLen)
try {
    if (!VEMO_ARG_OK(((void *)0) != szName, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szOutDBPath, 0)) return -1;
    if (!VEMO_ARG_OK(cbOutLen > 0, cbOutLen)) return -1;
    return vemo::shares::ShareIndexFileByName(szName, VEMO_FINDEX_DB_NAME, szOutDBPath, cbOutLen);
}
VEMO_GUARD_END(-1)
