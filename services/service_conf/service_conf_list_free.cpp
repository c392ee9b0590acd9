// service_conf_list_free: releases a list of parsed service definition files.
#include <stdlib.h>

#include "vemo_service_conf.h"

extern "C" void service_conf_list_free(VEMO_SERVICE_CONF *pList)
{
    while (pList) {
        VEMO_SERVICE_CONF *next = pList->next;
        service_conf_section_list_free(pList->pSections);
        free(pList);
        pList = next;
    }
}
