// VEMONFSMapExtRuleToRule: extended NFS rules in the callers' form.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_nfs.h"

// Builds a new list in the callers' form from an extended one, carrying over path, client, write
// flag, squash and sync; an extended setting such as blSys has no place in it. *ppOut is set only
// once the whole list stands, and the list is freed with nfs_rule_list_free.
extern "C" int VEMONFSMapExtRuleToRule(const VEMO_NFS_EXT_RULE_LIST *pIn, VEMO_NFS_RULE_LIST **ppOut)
{
    if (!pIn || !ppOut) {
        VEMO_LOG("Bad paramters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    VEMO_NFS_RULE_LIST *pList = static_cast<VEMO_NFS_RULE_LIST *>(calloc(1, sizeof *pList));
    if (!pList) {
        VEMO_LOG("Failed to allocate memory");
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    memcpy(pList->szPath, pIn->szPath, sizeof pList->szPath);
    pList->szPath[sizeof pList->szPath - 1] = '\0';
    // Points at the link to fill next, first the list head, so the rules keep their order.
    VEMO_NFS_RULE **ppTail = &pList->pRule;
    for (const VEMO_NFS_EXT_RULE *e = pIn->pRule; e; e = e->pNext) {
        VEMO_NFS_RULE *r = static_cast<VEMO_NFS_RULE *>(calloc(1, sizeof *r));
        if (!r) {
            VEMO_LOG("Failed to allocate memory");
            VEMO_LOG("Failed to VEMONFSMapExtendOptToOpt");
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            // The rules built so far are already linked in and are freed with the list.
            nfs_rule_list_free(pList);
            return -1;
        }
        memcpy(r->szClient, e->szClient, sizeof r->szClient);
        r->szClient[sizeof r->szClient - 1] = '\0';
        r->blWritable = e->blWritable;
        r->squash = e->squash;
        r->blSync = e->blSync;
        *ppTail = r;
        ppTail = &r->pNext;
    }
    *ppOut = pList;
    return 0;
}
