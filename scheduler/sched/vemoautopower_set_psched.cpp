// vemoautopower_set_psched: replaces, appends or removes the auto power
// entry of a task id in its list of /etc/power_sched.conf.
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

namespace {

// Only a time that crond and the BIOS can keep is stored: a power-off time
// becomes a crontab line, and one bad line makes crond drop the whole file.
bool TaskTimeValid(const VEMO_SCHED_TASK *pTask, const AUTO_POWER_SCHED_ENTRY &entry)
{
    if (pTask->runHour <= 23 && pTask->runMin <= 59 && entry.weekdays != 0) return true;
    VEMO_LOG("Invalid power schedule time [%u:%u] week [%s]", pTask->runHour, pTask->runMin, pTask->szWeek);
    VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
    return false;
}

}  // namespace

extern "C" int vemoautopower_set_psched(long id, const VEMO_SCHED_TASK *pTask)
try {
    int power_off = 0;
    if (!vemoautopower_id_to_psched(id, nullptr, &power_off)) return 0;
    AUTO_POWER_SCHED_ENTRY replacement{};
    if (pTask) {
        if (vemoautopower_task_to_psched(&replacement, pTask) < 0) return -1;
        if (!TaskTimeValid(pTask, replacement)) return -1;
    }
    // One more than a list may hold, to see a list that holds too many.
    AUTO_POWER_SCHED_ENTRY entries[VEMO_AUTO_POWER_MAX + 1];
    int n = VEMOAutoPowerConfGet(power_off, VEMO_AUTO_POWER_MAX + 1, entries);
    if (n < 0) {
        VEMO_LOG_ERRSTATE("Get auto poweron conf failed. ");
        return -1;
    }
    int index = -1;
    for (int i = 0; i < n && i < VEMO_AUTO_POWER_MAX && index < 0; i++) {
        if (vemoautopower_get_from_psched(&entries[i], power_off) == id) index = i;
    }
    if (!pTask && index < 0) return 0;
    // Rewriting a list longer than the hardware takes would drop the
    // entries past it; a full list takes no more.
    if (n > VEMO_AUTO_POWER_MAX || (pTask && index < 0 && n == VEMO_AUTO_POWER_MAX)) {
        VEMO_LOG("Too many auto power entries. num:[%d]", n);
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    if (pTask && index >= 0) {
        entries[index] = replacement;
    } else if (pTask) {
        entries[n++] = replacement;
    } else {
        memmove(&entries[index], &entries[index + 1], static_cast<size_t>(n - index - 1) * sizeof entries[0]);
        n--;
    }
    if (VEMOAutoPowerConfSet(power_off, n, entries) < 0) {
        VEMO_LOG_ERRSTATE("VEMOAutoPowerConfSet failed. num:[%d] ", n);
        return -1;
    }
    return 1;
}
VEMO_GUARD_END(-1)
