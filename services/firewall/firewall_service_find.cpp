// firewall_service_find: a service of the firewall's list by its id.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_firewall.h"

extern "C" VEMO_FW_SERVICE *firewall_service_find(const char *szId, VEMO_FW_SERVICE *pList)
{
    if (!szId || !pList) {
        VEMO_LOG("Bad parameters");
        return nullptr;
    }
    for (; pList; pList = pList->next)
        if (strcmp(pList->szName, szId) == 0) return pList;
    return nullptr;
}
