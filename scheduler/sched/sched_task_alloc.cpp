// VEMOSchedTaskAlloc: a new task with the schedule back end's defaults.
#include <stdlib.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched.h"

// Returns a zeroed record filled with defaults, which the caller then owns, or null on failure
// with the record already freed. The backend field is set before VEMOSchedTaskGetDefault is called
// because back ends are looked up by it.
extern "C" VEMO_SCHED_TASK *VEMOSchedTaskAlloc(void)
try {
    auto *task = static_cast<VEMO_SCHED_TASK *>(calloc(1, sizeof(VEMO_SCHED_TASK)));
    if (!task) {
        VEMO_LOG("Allocate VEMO_SCHED_TASK failed. %m");
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    task->backend = VEMO_SCHED_BACKEND_SCHEDULE;
    if (VEMOSchedTaskGetDefault(task) < 0) {
        VEMO_LOG_ERRSTATE("Init task to default failed. ");
        free(task);
        return nullptr;
    }
    return task;
}
VEMO_GUARD_END(static_cast<VEMO_SCHED_TASK *>(nullptr))
