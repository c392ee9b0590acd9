// space_pool_meta_get: one lookup in the meta area of a pool.
#include "private/vemo_guarded.h"
#include "vemo_pool_meta_scan.h"

extern "C" int space_pool_meta_get(const char *szVGPath, const POOL_META_QUERY *pQuery, char *szBuf, int cbBuf)
try {
    return vemo::spaces::PoolMetaLookup(szVGPath, pQuery, szBuf, cbBuf) < 0 ? -1 : 0;
}
VEMO_GUARD_END(-1)
