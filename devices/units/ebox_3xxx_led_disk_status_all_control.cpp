// Sets (code 4) or clears (code 3) the status LEDs of all bays of a
// 3726/3826 chip.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_3xxx_led_disk_status_all_control(EBOX_HANDLE *pHandle, int status)
{
    if (!pHandle) return 0;
    if (status != 3 && status != 4) {
        VEMO_LOG("Unsupport disk status led control");
        return 0;
    }
    if (int gate = SetterGate(pHandle, VEMO_HERE); gate >= 0) return gate;
    return Update3xxx(
        pHandle, [&](unsigned int &word) { word = status == 4 ? (word | 0x1Fu) : (word & ~0x1Fu); }, VEMO_HERE);
}
