// The unit's output write: asked of its first (master) chip.
#include "vemo_ebox.h"

extern "C" int ebox_unit_write_gpio(EBOX_HANDLE *pHandle, unsigned int word)
{
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->WriteGpio) return 0;
    return pChip->WriteGpio(pChip, word);
}
