// VEMONFSMapRuleToExtRule: callers' NFS rules in the extended form kept in
// the exports files (secure ports, the sys flavour only).
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_nfs.h"

// Builds the extended list that nfs_rule_set and nfs_rule_set_all go on to write, one new rule for
// each rule of the caller and in the same order. The input is only read, and *ppOut is set only on
// success; the new list is freed with nfs_ext_rule_list_free.
extern "C" int VEMONFSMapRuleToExtRule(const VEMO_NFS_RULE_LIST *pIn, VEMO_NFS_EXT_RULE_LIST **ppOut)
{
    if (!pIn || !ppOut) {
        VEMO_LOG("Bad paramters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    VEMO_NFS_EXT_RULE_LIST *pList = static_cast<VEMO_NFS_EXT_RULE_LIST *>(calloc(1, sizeof *pList));
    if (!pList) {
        VEMO_LOG("Failed to allocate memory for: errno=%s", strerror(errno));
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    memcpy(pList->szPath, pIn->szPath, sizeof pList->szPath);
    pList->szPath[sizeof pList->szPath - 1] = '\0';
    VEMO_NFS_EXT_RULE **ppTail = &pList->pRule;
    for (const VEMO_NFS_RULE *r = pIn->pRule; r; r = r->pNext) {
        VEMO_NFS_EXT_RULE *e = static_cast<VEMO_NFS_EXT_RULE *>(calloc(1, sizeof *e));
        if (!e) {
            VEMO_LOG("Failed to allocate memory");
            VEMO_LOG("Failed to VEMONFSMapOptToExtOpt errno=%s", strerror(errno));
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            // Frees the rules linked so far too, so a failure halfway leaves nothing behind.
            nfs_ext_rule_list_free(pList);
            return -1;
        }
        memcpy(e->szClient, r->szClient, sizeof e->szClient);
        e->szClient[sizeof e->szClient - 1] = '\0';
        e->blWritable = r->blWritable;
        e->squash = r->squash;
        e->blSync = r->blSync;
        // The callers' form has no such field, so it is fixed here; extended fields not assigned
        // in this loop stay zero from calloc.
        e->blSys = 1;
        *ppTail = e;
        ppTail = &e->pNext;
    }
    *ppOut = pList;
    return 0;
}
