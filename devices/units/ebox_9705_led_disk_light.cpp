// Turns the disk activity lights of a 9705 chip on or off: bit 6 of register
// 17 (set while they are off).
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_9705_led_disk_light(EBOX_HANDLE *pHandle, int blOn)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    constexpr HostGateAnswer kGate{.inError = 0, .unknown = 0, .unknownCode = VLIBERR_STEP_FAILED};
    if (int answer; !HostGate(pHandle, kGate, &answer, VEMO_HERE)) return answer;
    unsigned int cmd;
    if (!Command9705(pHandle, 17, &cmd, VEMO_HERE)) return 0;
    return Update9705(
        pHandle, 17, cmd, [&](unsigned int &value) { value = blOn ? (value & ~0x40u) : (value | 0x40u); }, VEMO_HERE);
}
