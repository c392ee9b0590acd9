// wins_check_nic: keeps in a list only the names of existing interfaces.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_net.h"
#include "vemo_win_advconf.h"

// Filters the caller's list in place against the logical interfaces of the system and returns how
// many names are left, which may be 0.
extern "C" int wins_check_nic(SzList **ppList)
{
    if (!VEMO_ARG_OK(NULL != ppList && NULL != *ppList, 0)) return -1;
    NET_IF_INFO nics[NET_IF_MAX];
    memset(nics, 0, sizeof nics);
    int n = VLIBNetGetInterfaceInfo(nics, NET_IF_MAX, NET_IF_LOGICAL);
    if (n < 0) return -1;
    SzList *list = *ppList;
    // Walking from the end keeps the indexes still to come valid after a removal.
    for (int i = list->nItem - 1; i >= 0; --i) {
        const char *name = VLIBCSzListGet(list, i);
        bool exists = false;
        for (int k = 0; name && k < n && !exists; ++k) exists = strcmp(nics[k].szName, name) == 0;
        if (!exists) VLIBCSzListRemove(list, i);
    }
    return list->nItem;
}
