// Whether a 3726/3826 unit is on: bit 1 of the input value (or of register 4)
// is set while it is off.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_3xxx_is_power_on(EBOX_HANDLE *pHandle, const unsigned int *pInput)
{
    if (!pHandle) return -1;
    constexpr HostGateAnswer kGate{.inError = 1, .unknown = -1};
    if (int answer; !HostGate(pHandle, kGate, &answer, VEMO_HERE)) return answer;
    unsigned int value = 0;
    if (pInput) value = *pInput;
    else if (!ebox_gpio_info_get(4, pHandle, &value, 1)) return -1;
    return (value & 0x2u) ? 0 : 1;
}
