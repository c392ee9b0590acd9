// nfs_rule_changepath: moves the NFS rules of a path to a new path.
#include <stdio.h>

#include "private/vemo_log.h"
#include "vemo_nfs.h"

// Loads the rules of the old path from szFile, overwrites the path stored in the list and hands
// the list to nfs_ext_rule_set_all under the old path. A lookup that yields 0 ends the call as a
// success before the list is touched.
extern "C" int nfs_rule_changepath(const char *szFile, const char *szOldPath, const char *szNewPath)
{
    if (!szFile || !nfs_is_volume_path(szOldPath) || !nfs_is_volume_path(szNewPath)) {
        VEMO_LOG("Bad Parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    VEMO_NFS_EXT_RULE_LIST *pList = nullptr;
    int ret = nfs_ext_rule_get(szFile, szOldPath, &pList);
    if (ret < 0) {
        VEMO_LOG("Failed to get NFS rule by %s", szOldPath);
        return -1;
    }
    if (ret == 0) return 0;
    snprintf(pList->szPath, sizeof pList->szPath, "%s", szNewPath);
    ret = nfs_ext_rule_set_all(szOldPath, pList);
    nfs_ext_rule_list_free(pList);
    if (ret != 0) {
        VEMO_LOG("Failed to set path NFS rule from %s to %s", szOldPath, szNewPath);
        return -1;
    }
    return 0;
}
