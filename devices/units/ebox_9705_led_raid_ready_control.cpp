// Sets the RAID-ready LED of a 9705 unit: bits 2-3 of register 20 (mode 0, 1
// or 2).
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

// Stores the mode in a two-bit field of register 20 once the parameters and the setter gate let
// the call through.
extern "C" int ebox_9705_led_raid_ready_control(EBOX_HANDLE *pHandle, int mode)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    if (mode < 0 || mode > 2) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    if (int gate = SetterGate(pHandle, VEMO_HERE); gate >= 0) return gate;
    unsigned int cmd;
    if (!Command9705(pHandle, 20, &cmd, VEMO_HERE)) return 0;
    // The field is cleared before the mode goes in: 0x35 with mode 2 becomes 0x31, then 0x39. Bits
    // 4 and 5 serve power control and the power button.
    return Update9705(
        pHandle, 20, cmd,
        [&](unsigned int &value) { value = (value & ~0x0Cu) | (static_cast<unsigned int>(mode) << 2); }, VEMO_HERE);
}
