// space_pool_lv_name_parse: the LV name of a volume or LUN in a pool.
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "vemo_lvm.h"
#include "vemo_pool_meta_scan.h"
#include "vemo_space_names.h"
#include "vemo_space_text.h"

namespace {

// The first of iscsi_0 to iscsi_999 that no LV of the pool bears; "" when
// the pool cannot be read or every name is taken (logged).
std::string NewLunName(const char *pool)
{
    SPACE_INFO *list = NULL;
    if (space_info_get(pool, &list) != 1 || !list) {
        VEMO_LOG("Failed to get space info: space path='%s'", pool);
        space_info_free(list);
        return "";
    }
    std::string name;
    if (!list->pVG) {
        VEMO_LOG("No vg info: is it VG? '%s'", pool);
    } else {
        for (int i = 0; name.empty() && i < 1000; ++i) {
            const std::string candidate = "iscsi_" + std::to_string(i);
            bool taken = false;
            for (const LVM_LV_INFO *lv = list->pVG->pLVList; lv && !taken; lv = lv->next)
                taken = candidate == lv->szName;
            if (!taken) name = candidate;
        }
    }
    space_info_free(list);
    return name;
}

}  // namespace

extern "C" int space_pool_lv_name_parse(const SPACE_LV_NAME_PARSE_REQ *pReq, char *szBuf, int cbBuf)
try {
    if (!pReq || !pReq->szReference || !szBuf || cbBuf <= 0) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    const char *ref = pReq->szReference;
    if (strncmp(ref, "/volume", 7) == 0)
        return vemo::spaces::CopyName(std::string("volume_") + (ref + 7), szBuf, cbBuf) ? 0 : -1;
    if (strcmp(ref, "lv") == 0) return vemo::spaces::CopyName("lv", szBuf, cbBuf) ? 0 : -1;
    if (!pReq->szPoolPath) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    // A LUN recorded in the pool's meta area keeps its LV name.
    std::string recorded(POOL_META_FIELD_SIZE, '\0');
    POOL_META_QUERY query{NULL, ref};
    if (vemo::spaces::PoolMetaLookup(pReq->szPoolPath, &query, recorded.data(), static_cast<int>(recorded.size())) > 0)
        return vemo::spaces::CopyName(recorded.c_str(), szBuf, cbBuf) ? 0 : -1;
    if (pReq->szPreferredName && *pReq->szPreferredName)
        return vemo::spaces::CopyName(pReq->szPreferredName, szBuf, cbBuf) ? 0 : -1;
    const std::string name = NewLunName(pReq->szPoolPath);
    if (name.empty() || !vemo::spaces::CopyName(name, szBuf, cbBuf)) {
        VEMO_LOG("failed to get new lv name for %s", ref);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
