// Whether the unit's power button can be disabled.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_unit_is_support_power_btn_disable(EBOX_HANDLE *pHandle)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (!pHandle->pNext) return -1;
    return pHandle->pNext->IsPowerBtnDisabled ? 1 : 0;
}
