// Disables (1) or enables (0) the power button of a 9705 unit: bit 5 of
// register 20.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

// Compares the present button state with the wanted one and updates register 20 only when they
// differ.
extern "C" int ebox_9705_power_btn_disable_set(EBOX_HANDLE *pHandle, int blDisable)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    if (int gate = SetterGate(pHandle, VEMO_HERE); gate >= 0) return gate;
    unsigned int cmd;
    if (!Command9705(pHandle, 20, &cmd, VEMO_HERE)) return 0;
    if (!pHandle->IsPowerBtnDisabled) {
        VEMO_SET_ERR(VLIBERR_EBOX_NO_OPERATION);
        return 0;
    }
    // Any nonzero argument becomes 1, so the later shift touches bit 5 alone; a raw 4 would land
    // on bit 7.
    unsigned int want = blDisable ? 1u : 0u;
    int now = pHandle->IsPowerBtnDisabled(pHandle);
    // The failure value is caught before the unsigned comparison below, where -1 would turn into a
    // huge number.
    if (now == -1) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return 0;
    }
    if (static_cast<unsigned int>(now) == want) return 1;
    return Update9705(
        pHandle, 20, cmd, [&](unsigned int &value) { value = (value & ~0x20u) | (want << 5); }, VEMO_HERE);
}
