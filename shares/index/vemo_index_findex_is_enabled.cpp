// VEMOIndexFindexIsEnabled: whether the share holding a path is file-indexed.
#include "vemo_index.h"
#include "vemo_share.h"

extern "C" int VEMOIndexFindexIsEnabled(const char *szPath)
{
    if (!szPath) return 0;
    VEMOSHARE *pShare = nullptr;
    if (VEMOShareGetByAttrStr(szPath, VEMO_SHARE_ATTR_PATH, &pShare) != 0) return 0;
    const int enabled = (pShare->status & VEMO_SHARE_STATUS_FILEINDEX) ? 1 : 0;
    VEMOShareFree(pShare);
    return enabled;
}
