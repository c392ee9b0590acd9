// Sets the fan speed of a 9705 unit: bits 0-1 of register 20 (mode 1 to 9).
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

namespace {

// The bits 0-1 of a fan mode.
unsigned int Speed(int mode)
{
    if (mode == 1) return 3;
    if (mode <= 4) return 2;
    if (mode == 5) return 1;
    return 0;
}

}  // namespace

extern "C" int ebox_9705_fan_control(EBOX_HANDLE *pHandle, int mode)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    if (mode < 1 || mode > 9) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    if (int gate = SetterGate(pHandle, VEMO_HERE); gate >= 0) return gate;
    unsigned int cmd;
    if (!Command9705(pHandle, 20, &cmd, VEMO_HERE)) return 0;
    return Update9705(
        pHandle, 20, cmd, [&](unsigned int &value) { value = (value & ~0x03u) | Speed(mode); }, VEMO_HERE);
}
