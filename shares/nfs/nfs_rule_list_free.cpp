// nfs_rule_list_free: frees a rule list with its rules.
#include <stdlib.h>

#include "vemo_nfs.h"

extern "C" void nfs_rule_list_free(VEMO_NFS_RULE_LIST *pList)
{
    if (!pList) return;
    for (VEMO_NFS_RULE *p = pList->pRule; p;) {
        VEMO_NFS_RULE *pNext = p->pNext;
        free(p);
        p = pNext;
    }
    free(pList);
}
