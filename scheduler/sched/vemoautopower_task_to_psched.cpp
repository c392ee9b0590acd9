// vemoautopower_task_to_psched: the auto power entry of a task.
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Packs a task's state, week string, hour and minute into an entry, the reverse of
// vemoautopower_task_from_psched. Ranges are not checked here; vemoautopower_set_psched does that
// afterwards.
extern "C" int vemoautopower_task_to_psched(AUTO_POWER_SCHED_ENTRY *pSched, const VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(NULL != pTask, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != pSched, 0)) return -1;
    pSched->enabled = pTask->state == VEMO_SCHED_STATE_ENABLED ? 1 : 0;
    pSched->weekdays = 0;
    // A week string shorter than seven characters leaves the remaining days off.
    for (int d = 0; d < 7 && pTask->szWeek[d]; d++) {
        if (pTask->szWeek[d] != '0') pSched->weekdays = static_cast<uint8_t>(pSched->weekdays | (1u << d));
    }
    pSched->hour = static_cast<uint8_t>(pTask->runHour);
    pSched->minute = static_cast<uint8_t>(pTask->runMin);
    return 0;
}
