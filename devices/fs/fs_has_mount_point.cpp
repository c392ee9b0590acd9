// Whether a mount point lies at a path or below it.
#include "vemo_fs_info.h"

#include <string.h>

#include "private/vemo_log.h"

// Lists the whole mount table through fs_path_enum and returns 1 when some mount point equals the
// path or lies under it, 0 when none does, -1 on failure.
extern "C" int fs_has_mount_point(const char *szPath)
{
    if (!szPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    SzList *pList = VLIBCSzListAlloc(512);
    if (!pList) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    if (fs_path_enum(nullptr, &pList) < 0) {
        VLIBCSzListFree(pList);
        VEMO_SET_ERR(VLIBERR_MOUNT_LIST);
        return -1;
    }
    size_t n = strlen(szPath);
    if (n > 0 && szPath[n - 1] == '/') --n;
    int ret = 0;
    for (int i = 0; i < pList->nItem && !ret; ++i) {
        const char *szMount = VLIBCSzListGet(pList, i);
        // The next character must end the component: for /volume1, n is 8, so /volume10 fails on
        // its '0'.
        if (szMount && strlen(szMount) >= n && strncmp(szMount, szPath, n) == 0 &&
            (szMount[n] == '\0' || szMount[n] == '/'))
            ret = 1;
    }
    VLIBCSzListFree(pList);
    return ret;
}
