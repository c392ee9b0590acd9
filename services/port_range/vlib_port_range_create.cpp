// VLIBPortRangeCreate: a new empty port-range set.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_port_range.h"

// One zeroed allocation gives a null list and a zero count; VLIBPortRangeFree releases the set.
extern "C" VLIB_PORT_RANGE *VLIBPortRangeCreate(void)
{
    auto *set = static_cast<VLIB_PORT_RANGE *>(calloc(1, sizeof(VLIB_PORT_RANGE)));
    if (!set) VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
    return set;
}
