// nfs_exports_file_set: nfs_exports_rewrite answered as 0 or -1.
#include "vemo_nfs.h"

extern "C" int nfs_exports_file_set(const char *szFile, const char *szKey, const VEMO_NFS_EXT_RULE_LIST *pRules)
{
    return nfs_exports_rewrite(szFile, szKey, pRules) == 0 ? 0 : -1;
}
