// service_conf_section_list_free: releases a list of service sections.
#include <stdlib.h>

#include "vemo_service_conf.h"

// Frees each section together with both of its port lists; a null list does nothing.
extern "C" void service_conf_section_list_free(VEMO_SERVICE_CONF_SECTION *pList)
{
    while (pList) {
        // The link must be read before the record holding it is freed.
        VEMO_SERVICE_CONF_SECTION *next = pList->next;
        service_conf_port_list_free(pList->pSrcPorts);
        service_conf_port_list_free(pList->pDstPorts);
        free(pList);
        pList = next;
    }
}
