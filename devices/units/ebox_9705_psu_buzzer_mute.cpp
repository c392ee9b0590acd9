// Mutes the power-supply buzzer of a 9705 unit: bit 5 of register 17 low,
// high, low.
#include "vemo_ebox.h"

#include <unistd.h>

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

// Reads register 17 and pulses its buzzer bit under one hold of the semaphore, so the disk LED
// bits written back are current.
extern "C" int ebox_9705_psu_buzzer_mute(EBOX_HANDLE *pHandle)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    if (int gate = SetterGate(pHandle, VEMO_HERE); gate >= 0) return gate;
    unsigned int cmd;
    if (!Command9705(pHandle, 17, &cmd, VEMO_HERE)) return 0;
    if (!Take(pHandle)) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return 0;
    }
    unsigned int value = 0;
    // The last argument is 0 because Take already holds the semaphore here.
    int ret = ebox_gpio_info_get(17, pHandle, &value, 0);
    if (ret) {
        // Keeps the low byte without bit 5: a value of 0x23 gives 0x03 for the low words and 0x23
        // for the high one.
        unsigned int low = cmd | (value & 0xFFu & ~0x20u);
        ret = WriteSequence(pHandle, {low, low | 0x20u, low}, 10);
    }
    if (!ret) VEMO_SET_ERR(VLIBERR_STEP_FAILED);
    if (!Give(pHandle)) VEMO_SET_ERR(VLIBERR_STEP_FAILED);
    return ret;
}
