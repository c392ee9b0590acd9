// nfs_rule_set_all: the NFS rules of a path in /etc/exports and, for
// external disks, in /etc/exports_map.
#include "private/vemo_log.h"
#include "vemo_nfs.h"

extern "C" int nfs_rule_set_all(const char *szPath, const VEMO_NFS_RULE_LIST *pRules)
{
    VEMO_NFS_EXT_RULE_LIST *pExt = nullptr;
    if (pRules && VEMONFSMapRuleToExtRule(pRules, &pExt) != 0) {
        VEMO_LOG("VEMONFSMapRuleToExtRule faild");
        return -1;
    }
    int ret = nfs_ext_rule_set_all(szPath, pExt);
    nfs_ext_rule_list_free(pExt);
    return ret;
}
