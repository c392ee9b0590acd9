// space_pool_meta_get: one lookup in the meta area of a pool.
#include "private/vemo_guarded.h"
#include "vemo_pool_meta_scan.h"

extern "C" int space_pool_meta_get(const char *szVGPath, const POOL_META_QUERY *pQuery, char *szBuf, int cbBuf)
{
    return vemo::Guarded(
        -1, [&]() -> int { return vemo::spaces::PoolMetaLookup(szVGPath, pQuery, szBuf, cbBuf) < 0 ? -1 : 0; });
}
