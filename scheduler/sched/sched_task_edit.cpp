// VEMOSchedTaskEdit: stores a task through its back end; the "task_edit"
// plug-ins run before and after.
#include <stdlib.h>

#include <memory>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Loads the stored task first, so that the plug-in event gets both the old and the new record and
// a failed lookup ends the call before any plug-in runs. A PRE plug-in failure is only logged, and
// the edit still goes ahead.
extern "C" int VEMOSchedTaskEdit(VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    auto stored = std::make_unique<VEMO_SCHED_TASK>();
    if (VEMOSchedTaskGetByID(pTask->id, stored.get()) < 0) {
        VEMO_LOG_ERRSTATE("get task failed. id:[%ld] ", (long)pTask->id);
        return -1;
    }
    // Stays -1 if the event or the back ends cannot be set up; the POST step then gets that value.
    int ret = -1;
    auto *event = static_cast<VEMO_SCHED_PLUGIN_EVENT *>(calloc(1, sizeof(VEMO_SCHED_PLUGIN_EVENT)));
    if (VEMOSchedTaskPluginInit(event, "task_edit", stored.get(), pTask) == 0) {
        if (VEMOSchedTaskPluginRun(PLUGIN_PRE, event) < 0) VEMO_LOG("Fail to execute task plugin (PRE)");
        if (VEMOSchedBackendInit() < 0) {
            VEMO_LOG_ERRSTATE("Init backend failed. ");
        } else {
            ret = vemo::SchedRunSlot(vemo::SchedSlot::Edit, pTask, VEMO_HERE);
        }
    }
    vemo::SchedPluginPost(event, ret, VEMO_HERE);
    return ret;
}
VEMO_GUARD_END(-1)
