// The power supplies of a 3726/3826 unit: bit 5 of register 4 flags the
// first, bit 6 the second; the answer counts them.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_3xxx_redandant_power_stat_get(EBOX_HANDLE *pHandle, int *pStatus)
{
    if (!pHandle || !pStatus) return -1;
    int answer = 0;
    if (!GetterGate(pHandle, 2, &answer, VEMO_HERE)) {
        if (answer == 2) *pStatus = 3;
        return answer;
    }
    unsigned int value = 0;
    if (!ebox_gpio_info_get(4, pHandle, &value, 1)) return -1;
    if (!pHandle->IsPowerOn) {
        VEMO_LOG("IsPowerOn is not implemented");
        return -1;
    }
    // A unit that is off still reports its supplies.
    if (pHandle->IsPowerOn(pHandle, &value) == -1) return -1;
    int status = static_cast<int>(((value >> 5) & 1u) | (((value >> 6) & 1u) << 1));
    *pStatus = status;
    return (status & 1) + (status >> 1);
}
