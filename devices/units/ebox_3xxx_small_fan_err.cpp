// The fan fault of a one-fan 3726/3826 unit: up to three looks at register 4.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

#include <unistd.h>

extern "C" int ebox_3xxx_small_fan_err(EBOX_HANDLE *pHandle, const unsigned int *pInput)
{
    if (!pHandle) return -1;
    constexpr HostGateAnswer kGate{.inError = 0, .unknown = -1};
    if (int answer; !HostGate(pHandle, kGate, &answer, VEMO_HERE)) return answer;
    for (int attempt = 0; attempt < 3; ++attempt) {
        unsigned int value = 0;
        if (pInput) value = *pInput;
        else if (!ebox_gpio_info_get(4, pHandle, &value, 1)) return attempt == 0 ? -1 : 0;
        // On (bit 1 clear) with the fault bit set.
        if (!(value & 0x2u) && (value & 0x1u)) return 1;
        if (attempt < 2) usleep(100 * 1000);
    }
    return 0;
}
