// Sets (code 4) or clears (code 3) the status LED of one bay of a 9705 chip:
// bits 0-4 of register 17.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

// Switches one bay's LED by a masked update of register 17 through Update9705. The status code and
// handle are checked first, then the host gate may end the call with its own answer.
extern "C" int ebox_9705_led_disk_status_control(EBOX_HANDLE *pHandle, int status, int bay)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    if (status != 3 && status != 4) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    constexpr HostGateAnswer kGate{.inError = 1, .unknown = 0, .unknownCode = VLIBERR_EBOX_NO_OPERATION};
    if (int answer; !HostGate(pHandle, kGate, &answer, VEMO_HERE)) return answer;
    unsigned int cmd;
    if (!Command9705(pHandle, 17, &cmd, VEMO_HERE)) return 0;
    if (!pHandle->MaxDiskGet) {
        VEMO_SET_ERR(VLIBERR_EBOX_NO_OPERATION);
        return 0;
    }
    int nBays = pHandle->MaxDiskGet(pHandle);
    // Bay 5 and above is refused whatever MaxDiskGet says, because bit 5 of this register drives
    // the power-supply buzzer.
    if (bay < 0 || bay >= nBays || bay > 4) return 0;
    unsigned int bit = 1u << bay;
    // For bay 2 the bit is 0x04: code 4 turns 0x13 into 0x17, code 3 turns it back.
    return Update9705(
        pHandle, 17, cmd, [&](unsigned int &value) { value = status == 4 ? (value | bit) : (value & ~bit); },
        VEMO_HERE);
}
