// Whether any chip of the unit is in error handling.
#include "vemo_ebox.h"

extern "C" int ebox_unit_error_process_get(EBOX_HANDLE *pHandle, int *pInError)
{
    if (!pHandle || !pHandle->pNext) return 1;
    if (!pInError) return 0;
    int ret = 1, blInError = 0;
    for (EBOX_HANDLE *pChip = pHandle->pNext; pChip; pChip = pChip->pNext) {
        if (!pChip->ErrorProcessGet) continue;
        int blChip = 0;
        if (!pChip->ErrorProcessGet(pChip, &blChip)) ret = 0;
        else if (blChip) blInError = 1;
    }
    *pInError = blInError;
    return ret;
}
