// The fan speed of a 9705 unit (bits 0-1 of register 20): 4, 5 or 6; 1 for a
// fault, power off or a failure.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_9705_fanspeed_get(EBOX_HANDLE *pHandle)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 1;
    }
    constexpr HostGateAnswer kGate{.inError = 6, .unknown = 1};
    if (int answer; !HostGate(pHandle, kGate, &answer, VEMO_HERE)) return answer;
    if (!pHandle->IsPowerOn || !pHandle->WhichFanErr) {
        VEMO_SET_ERR(VLIBERR_EBOX_NO_OPERATION);
        return 1;
    }
    if (pHandle->IsPowerOn(pHandle, nullptr) < 1 || pHandle->WhichFanErr(pHandle, nullptr) != 0) return 1;
    unsigned int value = 0;
    if (!ebox_gpio_info_get(20, pHandle, &value, 1)) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return 1;
    }
    static const int kSpeed[] = {6, 5, 4, 1};
    return kSpeed[value & 3u];
}
