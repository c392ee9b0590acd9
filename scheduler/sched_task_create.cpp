// VEMOSchedTaskCreate: creates a task through its back end and tells the
// "task_create" plug-ins.
#include <stdlib.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Finds the back-end row that can create this kind of task, calls it, and then reports the outcome
// to the plug-ins. The caller gets the back end's result; plug-in trouble is logged and does not
// change it.
extern "C" int VEMOSchedTaskCreate(VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    return vemo::Guarded(-1, [&]() -> int {
        if (VEMOSchedBackendInit() < 0) {
            VEMO_LOG("Init backend failed. " VEMO_ERR_FMT, VEMO_ERR_ARGS);
            return -1;
        }
        int ret = -1;
        // The search asks for the create slot, so a negative row means that no back end can serve
        // this task.
        const int row = vemo::SchedFindRow(pTask->backend, vemo::SchedSlot::Create);
        if (row < 0) {
            VEMO_LOG("No %s backend (%ld) is found for task [%ld] ", "create",
                     (long)pTask->backend, (long)pTask->id);
            VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        } else {
            ret = vemo::SchedBackends().rows[row].create(pTask);
            if (ret < 0)
                VEMO_LOG("Failed to %s for backend [%ld] id:[%ld] " VEMO_ERR_FMT, "create",
                         (long)row, (long)pTask->id, VEMO_ERR_ARGS);
        }
        // Built after a failed create too, so plug-ins also hear of failures. Only a failed
        // back-end setup returns earlier, without an event.
        auto *event =
            static_cast<VEMO_SCHED_PLUGIN_EVENT *>(calloc(1, sizeof(VEMO_SCHED_PLUGIN_EVENT)));
        (void)VEMOSchedTaskPluginInit(event, "task_create", nullptr, pTask);
        // Without memory for the event the plug-ins are skipped, and the create result still
        // stands.
        if (event) {
            event->result = ret;
            if (VEMOSchedTaskPluginRun(PLUGIN_POST, event) < 0)
                VEMO_LOG("Fail to execute task plugin (POST)");
            (void)VEMOSchedTaskPluginExit(event);
            free(event);
        }
        return ret;
    });
}
