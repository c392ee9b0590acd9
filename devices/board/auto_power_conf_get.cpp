// VEMOAutoPowerConfGet: reads one list of the auto power schedule file.
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_autopower_conf.h"

// Reads into a vector first and copies to the caller's array only when the reader returns a
// positive number, so a failed read leaves the array untouched. A null array is accepted only with
// a max of 0.
extern "C" int VEMOAutoPowerConfGet(int index, int max, AUTO_POWER_SCHED_ENTRY *entries)
try {
    if (!VEMO_ARG_OK(VEMO_AUTO_POWER_ON == index || VEMO_AUTO_POWER_OFF == index, index)) return -1;
    if (!VEMO_ARG_OK(0 <= max, max)) return -1;
    if (!VEMO_ARG_OK(NULL != entries || 0 == max, 0)) return -1;
    std::vector<AUTO_POWER_SCHED_ENTRY> list;
    const int n = vemo::AutoPowerConfRead(index, static_cast<size_t>(max), list);
    if (n > 0) memcpy(entries, list.data(), list.size() * sizeof list[0]);
    return n;
}
VEMO_GUARD_END(-1)
