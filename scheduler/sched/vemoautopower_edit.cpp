// vemoautopower_edit: replaces the auto power time a task's id names. The
// task then carries the id of its new entry (the old one names nothing).
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int vemoautopower_edit(VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    const long id = pTask->id;
    if (vemoautopower_set_psched(id, pTask) < 0) {
        VEMO_LOG_ERRSTATE("set task failed. [%ld] ", id);
        return -1;
    }
    int power_off = 0;
    AUTO_POWER_SCHED_ENTRY entry{};
    if (vemoautopower_id_to_psched(id, nullptr, &power_off) && vemoautopower_task_to_psched(&entry, pTask) == 0)
        pTask->id = static_cast<int32_t>(vemoautopower_get_from_psched(&entry, power_off));
    if (vemoautopower_sync() < 0) {
        VEMO_LOG_ERRSTATE("sync hw autopower failed. ");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
