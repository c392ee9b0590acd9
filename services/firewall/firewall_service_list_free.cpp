// firewall_service_list_free: releases the firewall's service list.
#include <stdlib.h>

#include "vemo_firewall.h"

// Releases each node with its destination and source port lists, saving next before the node goes;
// a null list does nothing.
extern "C" void firewall_service_list_free(VEMO_FW_SERVICE *pList)
{
    while (pList) {
        VEMO_FW_SERVICE *next = pList->next;
        VLIBCSzListFree(pList->dst.pPorts);
        VLIBCSzListFree(pList->src.pPorts);
        free(pList);
        pList = next;
    }
}
