// service_vhost_info_list_free: releases a list of virtual hosts.
#include <stdlib.h>

#include "vemo_vhost.h"

extern "C" void service_vhost_info_list_free(VEMO_VHOST_INFO *pList)
{
    while (pList) {
        VEMO_VHOST_INFO *next = pList->next;
        free(pList->szServerName);
        free(pList->szDocumentRoot);
        free(pList);
        pList = next;
    }
}
