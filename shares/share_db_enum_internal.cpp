// VEMOShareDBEnumInternal: the names of the shares a filter keeps, in key
// order.
#include <cerrno>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"

// Walks the database from its first record and pushes each name for which the filter returns 0,
// giving their count or -1. The start and finish callbacks come as a pair or not at all; finish
// also runs after a failed walk, but not when start itself failed.
extern "C" int VEMOShareDBEnumInternal(VEMO_SHARE_DB *pShareDb, SzList **ppList, const VEMO_SHARE_ENUM_CB *pCb,
                                       void *pArg, int mask)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShareDb->pDb && NULL != ppList && NULL != pCb, 0)) return -1;
        if (!VEMO_ARG_OK(NULL != pCb->filter && (NULL == pCb->start) == (NULL == pCb->finish), 0)) return -1;
        if (pCb->start && pCb->start(pArg) != 0) return -1;
        int count = 0;
        VEMOSHARE *pShare = nullptr;
        if (VLIBCBdbCursorSetType(pShareDb->pDb, BDB_CURSOR_FIRST) < 0) count = -1;
        while (count >= 0 && VEMOShareDBCursorGet(pShareDb, &pShare) == 0) {
            if (pCb->filter(pCb, pShare, mask) != 0) continue;
            if (VLIBCSzListPush(ppList, pShare->szName) < 0) {
                VEMO_LOG_PRI(LOG_WARNING, "VLIBCSzListPush error. errno=%d/%m", errno);
                count = -1;
                break;
            }
            ++count;
        }
        // The loop ends on any failed read; only VLIBERR_DB_END means the walk was complete, so
        // another code turns a partial count into -1.
        if (count >= 0 && VLIBCErrorStateCode() != VLIBERR_DB_END) count = -1;
        VEMOShareFree(pShare);
        if (pCb->finish) pCb->finish(pArg);
        return count;
    });
}
