// firewall_buf_rule_free: releases a list of firewall rules.
#include <stdlib.h>

#include "vemo_firewall.h"

extern "C" void firewall_buf_rule_free(VEMO_FW_RULES *pList)
{
    while (pList) {
        VEMO_FW_RULES *next = pList->next;
        free(pList->szPorts);
        free(pList);
        pList = next;
    }
}
