// VEMOSchedTaskCreate: creates a task through its back end and tells the
// "task_create" plug-ins.
#include <stdlib.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Makes sure the back-end table is filled, runs the create slot and then passes its result to the
// plug-ins. They are told of a failed create too, but their own outcome does not change the return
// value.
extern "C" int VEMOSchedTaskCreate(VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    if (VEMOSchedBackendInit() < 0) {
        VEMO_LOG_ERRSTATE("Init backend failed. ");
        return -1;
    }
    const int ret = vemo::SchedRunSlot(vemo::SchedSlot::Create, pTask, VEMO_HERE);
    auto *event = static_cast<VEMO_SCHED_PLUGIN_EVENT *>(calloc(1, sizeof(VEMO_SCHED_PLUGIN_EVENT)));
    (void)VEMOSchedTaskPluginInit(event, "task_create", nullptr, pTask);
    vemo::SchedPluginPost(event, ret, VEMO_HERE);
    return ret;
}
VEMO_GUARD_END(-1)
