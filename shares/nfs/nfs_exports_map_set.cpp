// nfs_exports_map_set: the rules of a share path in /etc/exports_map, kept
// under a key that names the external device.
#include <stdio.h>

#include "private/vemo_log.h"
#include "vemo_fs_ext_dev.h"
#include "vemo_nfs.h"

extern "C" int nfs_exports_map_set(const char *szPath, const VEMO_NFS_EXT_RULE_LIST *pRules)
{
    if (!szPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    char szGuid[64] = "";
    int part = 0;
    int ret = fs_ext_dev_guid_part_num_get(szPath, szGuid, sizeof szGuid, &part);
    if (ret < 0) return ret;
    char szKey[512];
    if (ret == 0) snprintf(szKey, sizeof szKey, "%s", szPath);
    else if (part > 1) snprintf(szKey, sizeof szKey, "%s|%d", szGuid, part);
    else snprintf(szKey, sizeof szKey, "%s|", szGuid);
    return nfs_exports_rewrite(NFS_EXPORTS_MAP_FILE, szKey, pRules);
}
