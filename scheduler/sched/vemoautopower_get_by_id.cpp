// vemoautopower_get_by_id: the auto power task of an id.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int vemoautopower_get_by_id(long id, VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    pTask->backend = VEMO_SCHED_BACKEND_AUTOPOWER;
    AUTO_POWER_SCHED_ENTRY wanted{};
    int power_off = 0;
    if (!vemoautopower_id_to_psched(id, &wanted, &power_off)) return 0;
    AUTO_POWER_SCHED_ENTRY entries[VEMO_AUTO_POWER_MAX];
    const int n = VEMOAutoPowerConfGet(power_off, VEMO_AUTO_POWER_MAX, entries);
    if (n < 0) {
        VEMO_LOG_ERRSTATE("Get auto poweron conf failed. ");
        return -1;
    }
    int index = -1;
    for (int i = 0; i < n && index < 0; i++) {
        if (vemoautopower_get_from_psched(&entries[i], power_off) == id) index = i;
    }
    if (index < 0) return 0;
    if (vemoautopower_get_default(pTask) < 0) {
        VEMO_LOG_ERRSTATE("Get default failed. ");
        return -1;
    }
    const std::string name = std::string("Power") + (power_off ? "off" : "on") + " " + std::to_string(index);
    VEMOSchedTaskSetName(pTask, name.c_str());
    pTask->id = static_cast<int32_t>(id);
    if (vemoautopower_task_from_psched(pTask, &wanted, power_off) < 0) {
        VEMO_LOG("Get task from Power schedule failed. id:[%ld]", id);
        return -1;
    }
    if (VEMOSchedTaskNextTriggerSet(pTask) < 0) {
        VEMO_LOG_ERRSTATE("Failed to obtain next trigger time. id:[%ld]. ", id);
        return -1;
    }
    return 1;
}
VEMO_GUARD_END(-1)
