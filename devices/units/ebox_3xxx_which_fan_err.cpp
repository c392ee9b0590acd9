// The failed fans of a 3726/3826 unit with several fans (ZK12A, ZK12AP,
// ZT12A, ZT5B): three samples of the fan-fault bits, 100 ms apart.
#include "vemo_ebox.h"

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_ebox_private.h"

using namespace vemo::ebox;

#include <unistd.h>

#include <string>
#include <vector>

extern "C" int ebox_3xxx_which_fan_err(EBOX_HANDLE *pHandle, const unsigned int *)
try {
    if (!pHandle) return -1;
    constexpr HostGateAnswer kGate{.inError = 0, .unknown = -1};
    if (int answer; !HostGate(pHandle, kGate, &answer, VEMO_HERE)) return answer;
    if (!pHandle->FanCountGet) return -1;
    int nFans = pHandle->FanCountGet(pHandle);
    // Passes on a count of zero or an error, and guarantees that index 0 below exists.
    if (nFans < 1) return nFans;
    if (!pHandle->UniqueGet) return -1;
    std::string model = FullModel(pHandle);
    bool bl12Bay = FullIsOneOf(model, {"ZK12A", "ZK12AP", "ZT12A"});
    unsigned int reg = bl12Bay ? 6 : 1;

    std::vector<int> good(static_cast<size_t>(nFans)), bad(static_cast<size_t>(nFans));
    // Each pass adds one sample to every fan, so the total of fan 0 stands for all of them and the
    // loop ends after three passes.
    while (good[0] + bad[0] < 3) {
        unsigned int value = 0;
        if (!ebox_gpio_info_get(reg, pHandle, &value, 1)) return -1;
        if (!pHandle->IsPowerOn) {
            VEMO_LOG("IsPowerOn is not implemented");
            return -1;
        }
        // A unit that is off reports no failed fan, even when earlier samples showed a fault.
        if (pHandle->IsPowerOn(pHandle, &value) != 1) return 0;
        // The fault bits start at bit 2: a value of 0x0C marks fans 0 and 1 as bad.
        value >>= 2;
        for (int k = 0; k < nFans; ++k) ((value >> k) & 1u ? bad : good)[static_cast<size_t>(k)]++;
        usleep(100 * 1000);
    }
    // One bad sample out of three is enough to report a fan. On the models renumbered below, bits
    // 0 and 2 change places, so a mask of 0x3 becomes 0x6.
    int mask = 0;
    for (int k = 0; k < nFans; ++k)
        if (bad[static_cast<size_t>(k)] > 0) mask |= 1 << k;
    // These models number their fans the other way round.
    if (FullIsOneOf(model, {"ZK12A", "ZK12AP"})) mask = (mask & ~0x5) | ((mask & 0x1) << 2) | ((mask & 0x4) >> 2);
    return mask;
}
VEMO_GUARD_END(-1)
