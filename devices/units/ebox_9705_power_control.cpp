// Powers a 9705 unit on or off: a pulse on bit 4 of register 20 (5 ms to
// power on, 7 s to power off).
#include "vemo_ebox.h"

#include <unistd.h>

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

// Reads the power state and, if it differs from the wanted one, sends the pulse under the host's
// semaphore.
extern "C" int ebox_9705_power_control(EBOX_HANDLE *pHandle, int blOn)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    if (int gate = SetterGate(pHandle, VEMO_HERE); gate >= 0) return gate;
    unsigned int cmd;
    if (!Command9705(pHandle, 20, &cmd, VEMO_HERE)) return 0;
    if (!pHandle->IsPowerOn) {
        VEMO_SET_ERR(VLIBERR_EBOX_NO_OPERATION);
        return 0;
    }
    int on = pHandle->IsPowerOn(pHandle, nullptr);
    if (on == -1) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return 0;
    }
    // Both directions use the same bit and differ only in pulse length, so a unit already in the
    // wanted state gets no pulse and the answer is 0.
    if (on == (blOn ? 1 : 0)) return 0;
    if (!Take(pHandle)) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return 0;
    }
    // The semaphore stays held across the whole pulse, so other users of it wait about 7 s during
    // a power-off.
    int ret = WriteSequence(pHandle, {cmd | 0x10u, cmd}, blOn ? 5 * 1000 : 7 * 1000 * 1000);
    if (!ret) VEMO_SET_ERR(VLIBERR_STEP_FAILED);
    if (!Give(pHandle)) VEMO_SET_ERR(VLIBERR_STEP_FAILED);
    return ret;
}
