// Mutes the power-supply buzzer of a 3726/3826 unit: bit 0x2000 of the output
// word low, high, low.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

#include <unistd.h>

extern "C" int ebox_3xxx_psu_buzzer_mute(EBOX_HANDLE *pHandle)
{
    if (!pHandle) return 0;
    if (int gate = SetterGate(pHandle, VEMO_HERE); gate >= 0) return gate;
    if (!Take(pHandle)) {
        VEMO_LOG("Wait fail");
        return 0;
    }
    int ret = 0;
    int word = ebox_3xxx_all_input_info_get(pHandle);
    if (word >= 0) {
        unsigned int low = static_cast<unsigned int>(word) & ~0x2000u;
        ret = WriteSequence(pHandle, {low, low | 0x2000u, low}, 10);
    }
    if (!Give(pHandle)) VEMO_LOG("Signal fail");
    return ret;
}
