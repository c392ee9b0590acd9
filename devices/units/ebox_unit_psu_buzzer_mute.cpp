// The unit's power-supply buzzer mute: asked of its first (master) chip.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_unit_psu_buzzer_mute(EBOX_HANDLE *pHandle)
{
    if (!pHandle) {
        VEMO_LOG("Wrong parameter");
        return -1;
    }
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->PsuBuzzerMute) return -1;
    return pChip->PsuBuzzerMute(pChip);
}
