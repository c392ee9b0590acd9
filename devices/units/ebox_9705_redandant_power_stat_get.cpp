// The power supplies of a 9705 unit: bit 6 of register 18 flags the first,
// bit 7 the second; the answer counts them.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_9705_redandant_power_stat_get(EBOX_HANDLE *pHandle, int *pStatus)
{
    if (!pHandle || !pStatus) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    int answer = 0;
    if (!GetterGate(pHandle, 2, &answer, VEMO_HERE)) {
        if (answer == 2) *pStatus = 3;
        return answer;
    }
    if (!pHandle->IsPowerOn) {
        VEMO_SET_ERR(VLIBERR_EBOX_NO_OPERATION);
        return -1;
    }
    int on = pHandle->IsPowerOn(pHandle, nullptr);
    if (on < 1) return on;
    unsigned int value = 0;
    if (!ebox_gpio_info_get(18, pHandle, &value, 1)) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    int status = static_cast<int>((value >> 6) & 3u);
    *pStatus = status;
    return (status & 1) + (status >> 1);
}
