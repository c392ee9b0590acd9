// Powers a 3726/3826 unit on or off: a pulse on bit 0x40 of the output word
// (5 ms to power on, 7 s to power off).
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

#include <unistd.h>

extern "C" int ebox_3xxx_power_control(EBOX_HANDLE *pHandle, int blOn)
{
    if (!pHandle) return 0;
    if (int gate = SetterGate(pHandle, VEMO_HERE); gate >= 0) return gate;
    if (!pHandle->IsPowerOn) {
        VEMO_LOG("IsPowerOn is not implemented");
        return 0;
    }
    int on = pHandle->IsPowerOn(pHandle, nullptr);
    if (on == -1 || on == (blOn ? 1 : 0)) return 0;
    if (!Take(pHandle)) {
        VEMO_LOG("Wait fail");
        return 0;
    }
    int ret = WriteSequence(pHandle, {0x40u, 0u}, blOn ? 5 * 1000 : 7 * 1000 * 1000);
    if (!Give(pHandle)) VEMO_LOG("Signal fail");
    return ret;
}
