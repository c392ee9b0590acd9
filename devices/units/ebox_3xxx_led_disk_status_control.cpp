// Sets (code 4) or clears (code 3) the status LED of one bay of a 3726/3826
// chip.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_3xxx_led_disk_status_control(EBOX_HANDLE *pHandle, int status, int bay)
{
    if (!pHandle) return 0;
    if (status != 3 && status != 4) {
        VEMO_LOG("Unsupport disk status led control");
        return 0;
    }
    if (int gate = SetterGate(pHandle, VEMO_HERE); gate >= 0) return gate;
    if (!pHandle->MaxDiskGet) {
        VEMO_LOG("MaxDiskGet is not implemented");
        return 0;
    }
    int nBays = pHandle->MaxDiskGet(pHandle);
    // Bays count from 0 and must exist on this model; the limit of 4 keeps the bit within the five
    // LED bits, 0x1F. A bay count of zero or less refuses every bay.
    if (bay < 0 || bay >= nBays || bay > 4) return 0;
    // Bay 2 gives 0x04, and the LEDs of the other bays keep their state.
    unsigned int bit = 1u << bay;
    return Update3xxx(
        pHandle, [&](unsigned int &word) { word = status == 4 ? (word | bit) : (word & ~bit); }, VEMO_HERE);
}
