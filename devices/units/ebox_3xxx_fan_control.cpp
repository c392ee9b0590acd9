// Sets the fan speed of a 3726/3826 unit (mode 1 to 9).
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_3xxx_fan_control(EBOX_HANDLE *pHandle, int mode)
{
    if (!pHandle) return 0;
    unsigned int bits;
    if (mode == 1) bits = 0x420;
    else if (mode >= 2 && mode <= 4) bits = 0x400;
    else if (mode == 5) bits = 0x20;
    else if (mode >= 6 && mode <= 9) bits = 0;
    else {
        VEMO_LOG("Unsupport fan control");
        return 0;
    }
    // A gate answer of 0 or more is already the final result; a negative one lets the write go
    // ahead.
    if (int gate = SetterGate(pHandle, VEMO_HERE); gate >= 0) return gate;
    // Both speed bits are cleared first and the rest is kept: mode 5 turns 0x8421 into 0x8021.
    return Update3xxx(
        pHandle, [&](unsigned int &word) { word = (word & ~0x420u) | bits; }, VEMO_HERE);
}
