// Whether an expansion unit is powered on.
#include "vemo_ebox.h"

extern "C" int ebox_unit_is_power_on(EBOX_HOST_INFO *pUnit)
{
    if (!pUnit) return 0;
    // A unit handle without the slot, and a failing slot (-1), count as on.
    if (!pUnit->handle.IsPowerOn) return 1;
    return pUnit->handle.IsPowerOn(&pUnit->handle, nullptr) != 0 ? 1 : 0;
}
