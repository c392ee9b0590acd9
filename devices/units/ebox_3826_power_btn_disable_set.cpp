// Disables (1) or enables (0) the power button of a 3826 unit (ZT5B, ZT2B):
// bit 0x8000 of the output word.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_3826_power_btn_disable_set(EBOX_HANDLE *pHandle, int blDisable)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    constexpr HostGateAnswer kGate{.inError = 1, .unknown = 0};
    if (int answer; !HostGate(pHandle, kGate, &answer, VEMO_HERE)) return answer;
    if (!pHandle->IsPowerBtnDisabled) {
        VEMO_SET_ERR(VLIBERR_EBOX_NO_OPERATION);
        return 0;
    }
    int want = blDisable ? 1 : 0;
    int now = pHandle->IsPowerBtnDisabled(pHandle);
    if (now == -1) return 0;
    if (now == want) return 1;
    return Update3xxx(
        pHandle, [&](unsigned int &word) { word = want ? (word | 0x8000u) : (word & ~0x8000u); }, VEMO_HERE, true);
}
