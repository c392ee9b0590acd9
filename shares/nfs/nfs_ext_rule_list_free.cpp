// nfs_ext_rule_list_free: frees an extended rule list with its rules.
#include <stdlib.h>

#include "vemo_nfs.h"

extern "C" void nfs_ext_rule_list_free(VEMO_NFS_EXT_RULE_LIST *pList)
{
    if (!pList) return;
    for (VEMO_NFS_EXT_RULE *p = pList->pRule; p;) {
        VEMO_NFS_EXT_RULE *pNext = p->pNext;
        free(p);
        p = pNext;
    }
    free(pList);
}
