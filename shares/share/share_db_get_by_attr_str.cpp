// VEMOShareDBGetByAttrStr: the first share (in key order) that holds a path.
#include <cstddef>
#include <cstring>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_db_file.h"

namespace {

// The path is the share's folder itself or lies below it.
bool HoldsPath(const char *szSharePath, const char *szPath)
{
    size_t len = std::strlen(szSharePath);
    return len > 0 && std::strncmp(szSharePath, szPath, len) == 0 && (szPath[len] == '\0' || szPath[len] == '/');
}

}  // namespace

extern "C" int VEMOShareDBGetByAttrStr(VEMO_SHARE_DB *pShareDb, const char *szShareAttr, int attrType,
                                       VEMOSHARE **ppShare)
try {
    if (!VEMO_ARG_OK(((void *)0) != pShareDb, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szShareAttr, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != ppShare, 0)) return -1;
    if (!VEMO_ARG_OK(VEMO_SHARE_ATTR_PATH == attrType, attrType)) return -1;
    if (!VEMO_ARG_OK(NULL != pShareDb->pDb, 0)) return -1;
    // The walk reads every share into the caller's block; a block it
    // had to allocate itself goes again when no share holds the path.
    const bool ownBlock = *ppShare == nullptr;
    int ret = vemo::ShareDbRead(pShareDb, "the search of a share by path", [&] {
        if (VLIBCBdbCursorSetType(pShareDb->pDb, BDB_CURSOR_FIRST) < 0) return -1;
        while (VEMOShareDBCursorGet(pShareDb, ppShare) == 0)
            if (HoldsPath((*ppShare)->szPath, szShareAttr)) return 0;
        if (VLIBCErrorStateCode() != VLIBERR_DB_END) return -1;
        VEMO_SET_ERR(VLIBERR_SHARE_NOT_FOUND);
        return -1;
    });
    if (ret != 0 && ownBlock && *ppShare) {
        VEMOShareFree(*ppShare);
        *ppShare = nullptr;
    }
    return ret;
}
VEMO_GUARD_END(-1)
