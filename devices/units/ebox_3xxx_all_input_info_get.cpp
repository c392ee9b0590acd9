// The output word of a 3726/3826 chip, rebuilt from its input registers (the
// chip cannot read its outputs back). The caller holds the semaphore.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

extern "C" int ebox_3xxx_all_input_info_get(EBOX_HANDLE *pHandle)
{
    if (!pHandle) return -1;
    char szUnique[32], szEmid[32];
    if (!ebox_pm_info_get("Unique", pHandle->szInfoPath, szUnique, sizeof szUnique) ||
        !ebox_pm_info_get("EMID", pHandle->szInfoPath, szEmid, sizeof szEmid))
        return -1;
    // The 12-bay models keep these bits in register 6 on a chip whose EMID is not "0"; otherwise
    // register 3 is read.
    bool blSecondary12 = strcmp(szEmid, "0") != 0 && IsOneOf(szUnique, {"ZK12A", "ZK12AP", "ZT12A"});
    unsigned int word = 0, value = 0;
    if (!ebox_gpio_info_get(blSecondary12 ? 6 : 3, pHandle, &value, 0)) return -1;
    if (!pHandle->IsPowerOn) {
        VEMO_LOG("IsPowerOn is not implemented");
        return -1;
    }
    // A unit that is off also ends in -1, so callers must not write a word built from this answer.
    if (pHandle->IsPowerOn(pHandle, &value) != 1) return -1;
    word |= value >> 2;
    if (!ebox_gpio_info_get(4, pHandle, &value, 0)) return -1;
    // Returns the two fan bits to their output places: 0x18 in register 4 becomes 0x420.
    word |= ((value >> 4) & 1u) << 10;
    word |= ((value >> 3) & 1u) << 5;
    if (!ebox_gpio_info_get(5, pHandle, &value, 0)) return -1;
    // Bit 4 goes to 0x8000 and bits 2-3 go to 0x1800, so 0x14 in register 5 becomes 0x8800.
    word |= ((value >> 4) & 1u) << 15;
    word |= ((value >> 2) & 3u) << 11;
    return static_cast<int>(word);
}
