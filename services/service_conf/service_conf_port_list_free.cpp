// service_conf_port_list_free: releases a list of port records.
#include <stdlib.h>

#include "vemo_service_conf.h"

extern "C" void service_conf_port_list_free(VEMO_SERVICE_CONF_PORT *pList)
{
    while (pList) {
        VEMO_SERVICE_CONF_PORT *next = pList->next;
        free(pList);
        pList = next;
    }
}
