// nfs_rule_get: the rules of a share path in an exports file.
#include "private/vemo_log.h"
#include "vemo_nfs.h"

// Looks up the extended rules of a /volume path and converts them into the callers' list. A
// positive lookup result is passed on unchanged; zero or a negative one returns at once and leaves
// *ppRules untouched.
extern "C" int nfs_rule_get(const char *szFile, const char *szPath, VEMO_NFS_RULE_LIST **ppRules)
{
    if (!szFile || !ppRules || !nfs_is_volume_path(szPath)) {
        VEMO_LOG("Bad paramters: szTargetPath=%s", szPath ? szPath : "(null)");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    VEMO_NFS_EXT_RULE_LIST *pExt = nullptr;
    int ret = nfs_ext_rule_get(szFile, szPath, &pExt);
    if (ret <= 0) return ret;
    if (VEMONFSMapExtRuleToRule(pExt, ppRules) != 0) {
        VEMO_LOG("VEMONFSMapExtRuleToRule faild");
        ret = -1;
    }
    nfs_ext_rule_list_free(pExt);
    return ret;
}
