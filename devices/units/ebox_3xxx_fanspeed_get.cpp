// The fan speed of a 3726/3826 unit: 4 or 6; 1 for a fault, power off or a
// failure.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_3xxx_fanspeed_get(EBOX_HANDLE *pHandle)
{
    if (!pHandle) return 1;
    constexpr HostGateAnswer kGate{.inError = 6, .unknown = 1};
    if (int answer; !HostGate(pHandle, kGate, &answer, VEMO_HERE)) return answer;
    unsigned int value = 0;
    if (!ebox_gpio_info_get(4, pHandle, &value, 1)) return 1;
    if (!pHandle->IsPowerOn) {
        VEMO_LOG("IsPowerOn is not implemented");
        return 1;
    }
    if (pHandle->IsPowerOn(pHandle, &value) != 1 || (value & 0x1u)) return 1;
    return (value & 0x8u) ? 4 : 6;
}
