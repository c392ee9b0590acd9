// nfs_ext_rule_get: the rules of a path in an exports file, extended form.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_nfs.h"

// Gathers the entries of an exports file whose path equals szPath byte for byte into a new list,
// loading the parser library for the call and unloading it afterwards. Returns 1 with the list in
// *ppRules, for the caller to free with nfs_ext_rule_list_free, 0 when no entry matches, -1 on
// failure; *ppRules is written only on 1.
extern "C" int nfs_ext_rule_get(const char *szFile, const char *szPath, VEMO_NFS_EXT_RULE_LIST **ppRules)
{
    // Keys of the map file may name a device, as "<guid>|2" for partition 2, so the volume path
    // check is left out for that file.
    if (!szFile || !*szFile || !szPath || !ppRules ||
        (strcmp(szFile, NFS_EXPORTS_MAP_FILE) != 0 && !nfs_is_volume_path(szPath))) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    SETEXPORTENT_FN set;
    GETEXPORTENT_FN get;
    ENDEXPORTENT_FN end;
    if (nfs_dl_open_func(&set, &get, &end) != 0) return -1;

    VEMO_NFS_EXT_RULE_LIST *pList = static_cast<VEMO_NFS_EXT_RULE_LIST *>(calloc(1, sizeof *pList));
    if (!pList) {
        VEMO_LOG("Failed to allocate memory for: errno=%s", strerror(errno));
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        nfs_dl_close_func();
        return -1;
    }
    snprintf(pList->szPath, sizeof pList->szPath, "%s", szPath);
    VEMO_NFS_EXT_RULE **ppTail = &pList->pRule;
    int ret = 0;
    set(szFile, "r");
    for (EXPORTENT *e; (e = get(0, 1)) != nullptr;) {
        if (strcmp(e->szPath, szPath) != 0) continue;
        VEMO_NFS_EXT_RULE *r = static_cast<VEMO_NFS_EXT_RULE *>(calloc(1, sizeof *r));
        if (!r) {
            VEMO_LOG("Failed to allocate memory for: errno=%s", strerror(errno));
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            ret = -1;
            break;
        }
        snprintf(r->szClient, sizeof r->szClient, "%s", e->szHost ? e->szHost : "");
        r->blWritable = (e->flags & EXPORTENT_READONLY) ? 0 : 1;
        // The anonymous uid counts only under root squash: 1024 gives NFS_SQUASH_ROOT, another
        // value such as 65534 NFS_SQUASH_ROOT_GUEST.
        if (!(e->flags & EXPORTENT_ROOTSQUASH)) r->squash = NFS_SQUASH_NONE;
        else r->squash = e->anonuid == 1024 ? NFS_SQUASH_ROOT : NFS_SQUASH_ROOT_GUEST;
        r->blSync = (e->flags & EXPORTENT_ASYNC) ? 0 : 1;
        r->blInsecure = (e->flags & EXPORTENT_INSECURE_PORT) ? 1 : 0;
        for (int i = 0; i < e->nSecFlavours && i < EXPORTENT_SEC_MAX; i++) {
            switch (e->secFlavours[i]) {
            case EXPORTENT_SEC_SYS:
                r->blSys = 1;
                break;
            case EXPORTENT_SEC_KRB5:
                r->blKrb5 = 1;
                break;
            case EXPORTENT_SEC_KRB5I:
                r->blKrb5i = 1;
                break;
            case EXPORTENT_SEC_KRB5P:
                r->blKrb5p = 1;
                break;
            default:
                break;
            }
        }
        *ppTail = r;
        ppTail = &r->pNext;
        ret = 1;
    }
    end();
    nfs_dl_close_func();
    if (ret == 1) {
        *ppRules = pList;
        return 1;
    }
    // Reached with 0 and an empty list, or with -1 and the rules gathered before calloc failed, so
    // a partial list is never handed out.
    nfs_ext_rule_list_free(pList);
    return ret;
}
