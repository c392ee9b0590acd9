// firewall_adapter_rules_free: releases the rules of one adapter.
#include <stdlib.h>

#include "vemo_firewall.h"

extern "C" void firewall_adapter_rules_free(FW_ADAPTER_RULES *pRules)
{
    if (!pRules) return;
    firewall_buf_rule_free(pRules->pRules);
    free(pRules);
}
