// Whether the power button of a 3826 unit (ZT5B, ZT2B) is disabled: bit 4 of
// register 5.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_3826_is_powerbtn_disabled(EBOX_HANDLE *pHandle)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    constexpr HostGateAnswer kGate{.inError = 0, .unknown = -1};
    if (int answer; !HostGate(pHandle, kGate, &answer, VEMO_HERE)) return answer;
    return ReadBit(pHandle, 5, 4);
}
