// The mode switch of a 3826 unit (ZT5B, ZT2B): bit 5 of register 5.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_3826_switch_mode_get(EBOX_HANDLE *pHandle)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    constexpr HostGateAnswer kGate{.inError = -2, .unknown = -1, .inErrorCode = VLIBERR_STEP_FAILED};
    if (int answer; !HostGate(pHandle, kGate, &answer, VEMO_HERE)) return answer;
    return ReadBit(pHandle, 5, 5);
}
