// VLIBPortRangeFree: frees a port-range set and its ranges.
#include <stdlib.h>

#include "vemo_port_range.h"

extern "C" void VLIBPortRangeFree(VLIB_PORT_RANGE *pSet)
{
    if (!pSet) return;
    service_conf_port_list_free(pSet->pList);
    free(pSet);
}
