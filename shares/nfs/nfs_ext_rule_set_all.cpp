// nfs_ext_rule_set_all: the extended NFS rules of a path in /etc/exports
// and, for external disks, in /etc/exports_map.
#include "private/vemo_log.h"
#include "vemo_nfs.h"
#include "network/vemo_nfsmap.h"

extern "C" int nfs_ext_rule_set_all(const char *szPath, const VEMO_NFS_EXT_RULE_LIST *pRules)
{
    if (!szPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (nfs_exports_rewrite(NFS_EXPORTS_FILE, szPath, pRules) != 0) return -1;
    if (vemo::NfsPathIsMapped(szPath) && nfs_exports_map_set(szPath, pRules) != 0) return -1;
    return 0;
}
