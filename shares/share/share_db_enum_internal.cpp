// VEMOShareDBEnumInternal: the names of the shares a filter keeps, in key
// order.
#include <cerrno>
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_db_file.h"

extern "C" int VEMOShareDBEnumInternal(VEMO_SHARE_DB *pShareDb, SzList **ppList, const VEMO_SHARE_ENUM_CB *pCb,
                                       void *pArg, int mask)
try {
    if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShareDb->pDb && NULL != ppList && NULL != pCb, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pCb->filter && (NULL == pCb->start) == (NULL == pCb->finish), 0)) return -1;
    if (pCb->start && pCb->start(pArg) != 0) return -1;
    // The names are gathered first: a walk that meets a fault of the file
    // runs again over the rebuilt one.
    std::vector<std::string> names;
    VEMOSHARE *pShare = nullptr;
    int count = vemo::ShareDbRead(pShareDb, "the walk over the shares", [&] {
        names.clear();
        if (VLIBCBdbCursorSetType(pShareDb->pDb, BDB_CURSOR_FIRST) < 0) return -1;
        while (VEMOShareDBCursorGet(pShareDb, &pShare) == 0)
            if (pCb->filter(pCb, pShare, mask) == 0) names.emplace_back(pShare->szName);
        return VLIBCErrorStateCode() == VLIBERR_DB_END ? 0 : -1;
    });
    VEMOShareFree(pShare);
    for (size_t i = 0; count >= 0 && i < names.size(); ++i) {
        if (VLIBCSzListPush(ppList, names[i].c_str()) < 0) {
            VEMO_LOG_PRI(LOG_WARNING, "VLIBCSzListPush error. errno=%d/%m", errno);
            count = -1;
        }
    }
    if (count >= 0) count = static_cast<int>(names.size());
    if (pCb->finish) pCb->finish(pArg);
    return count;
}
VEMO_GUARD_END(-1)
