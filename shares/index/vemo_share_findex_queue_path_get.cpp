// VEMOShareFindexQueuePathGet: where a share's file-index change queue lies.
#include "private/vemo_guarded.h"
#include "vemo_index.h"
#include "vemo_index_client.h"

// Works as the database lookup does but with the queue's stream name: a positive length means
// success, so callers must test for -1, not for nonzero.
extern "C" int VEMOShareFindexQueuePathGet(const char *szName, char *szOutQuenePath, int cbOutLen)
try {
    if (!VEMO_ARG_OK(((void *)0) != szName, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szOutQuenePath, 0)) return -1;
    if (!VEMO_ARG_OK(cbOutLen > 0, cbOutLen)) return -1;
    return vemo::shares::ShareIndexFileByName(szName, VEMO_FINDEX_QUEUE_NAME, szOutQuenePath, cbOutLen);
}
VEMO_GUARD_END(-1)
