// Sets the RAID-ready LED of a 3726/3826 unit (mode 0, 1 or 2).
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_3xxx_led_raid_ready_control(EBOX_HANDLE *pHandle, int mode)
{
    if (!pHandle) return 0;
    static const unsigned int kBits[] = {0, 0x800, 0x1000};
    // This check also guards the index into kBits.
    if (mode < 0 || mode > 2) {
        VEMO_LOG("Unsupport raid ready led control");
        return 0;
    }
    if (int gate = SetterGate(pHandle, VEMO_HERE); gate >= 0) return gate;
    // Clearing both bits first keeps the modes exclusive: going from mode 2 to mode 1 leaves
    // 0x800, not 0x1800.
    return Update3xxx(
        pHandle, [&](unsigned int &word) { word = (word & ~0x1800u) | kBits[mode]; }, VEMO_HERE);
}
