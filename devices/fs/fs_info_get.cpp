// The file system mounted at one mount point.
#include "vemo_fs_info.h"

#include <stdlib.h>

#include "private/vemo_log.h"

// Wraps the single path in a one-item list for FSInfoGetAll and hands its record to the caller,
// who frees it with FSInfoFree; the result can be 0 with a null record.
extern "C" int FSInfoGet(const char *szPath, FS_INFO **ppInfo)
{
    if (!szPath || !ppInfo) {
        VEMO_LOG("bad parameter");
        return -1;
    }
    SzList *pList = VLIBCSzListAlloc(512);
    if (!pList) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    if (VLIBCSzListPush(&pList, szPath) < 0) {
        VLIBCSzListFree(pList);
        return -1;
    }
    FS_INFO **rgpInfo = nullptr;
    int ret = FSInfoGetAll(pList, &rgpInfo);
    if (!rgpInfo) {
        VEMO_LOG("FSInfoGetAll(): rgpFSInfo is NULL");
    } else {
        *ppInfo = rgpInfo[0];
        // Frees the pointer array alone, since the record outlives it.
        free(rgpInfo);
    }
    VLIBCSzListFree(pList);
    return ret;
}
