// nfs_rule_set: replaces the NFS rules of a path in an exports file.
#include "private/vemo_log.h"
#include "vemo_nfs.h"

extern "C" int nfs_rule_set(const char *szFile, const char *szPath, const VEMO_NFS_RULE_LIST *pRules)
{
    VEMO_NFS_EXT_RULE_LIST *pExt = nullptr;
    if (pRules && VEMONFSMapRuleToExtRule(pRules, &pExt) != 0) {
        VEMO_LOG("VEMONFSMapRuleToExtRule faild");
        return -1;
    }
    int ret = nfs_exports_rewrite(szFile, szPath, pExt);
    nfs_ext_rule_list_free(pExt);
    return ret == 0 ? 0 : -1;
}
