// The failed fans of a 9705 unit: bits 0 to n-1 of register 18.
#include "vemo_ebox.h"

#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

// Returns a bit mask of failed fans, read from register 18 after the gate, power state and fan
// count have been checked.
extern "C" int ebox_9705_which_fan_err(EBOX_HANDLE *pHandle, const unsigned int *)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    int answer = 0;
    if (!GetterGate(pHandle, 0, &answer, VEMO_HERE)) return answer;
    if (!pHandle->IsPowerOn) {
        VEMO_SET_ERR(VLIBERR_EBOX_NO_OPERATION);
        return -1;
    }
    if (pHandle->IsPowerOn(pHandle, nullptr) < 1) return 0;
    if (!pHandle->FanCountGet) {
        VEMO_SET_ERR(VLIBERR_EBOX_NO_OPERATION);
        return -1;
    }
    int nFans = pHandle->FanCountGet(pHandle);
    // Zero or a negative count is passed on as the answer, which also keeps the shift below valid.
    if (nFans < 1) return nFans;
    unsigned int value = 0;
    if (!ebox_gpio_info_get(18, pHandle, &value, 1)) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    // With 2 fans the mask is 3, so 0x46 gives 2: the second fan failed.
    return static_cast<int>(value & ((1u << (nFans < 8 ? nFans : 8)) - 1u));
}
