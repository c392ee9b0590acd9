// VEMOSchedTaskGetDefault: fills a task with its back end's defaults.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Makes sure the back-end table is set up, then passes the task to the get_default operation of
// the back end it names. The caller must set pTask->backend beforehand, since it alone selects the
// row.
extern "C" int VEMOSchedTaskGetDefault(VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    return vemo::Guarded(-1, [&]() -> int {
        if (VEMOSchedBackendInit() < 0) {
            VEMO_LOG("Init backend failed. " VEMO_ERR_FMT, VEMO_ERR_ARGS);
            return -1;
        }
        const int row = vemo::SchedFindRow(pTask->backend, vemo::SchedSlot::GetDefault);
        if (row < 0) {
            VEMO_LOG("No %s backend (%ld) is found for task [%ld] ", "get_default",
                     (long)pTask->backend, (long)pTask->id);
            VEMO_SET_ERR(VLIBERR_NOT_FOUND);
            // Nothing has been written to the task at this point; the caller sees -1 with the
            // not-found error set.
            return -1;
        }
        const int ret = vemo::SchedBackends().rows[row].get_default(pTask);
        if (ret < 0)
            VEMO_LOG("Failed to %s for backend [%ld] id:[%ld] " VEMO_ERR_FMT, "get_default",
                     (long)row, (long)pTask->id, VEMO_ERR_ARGS);
        return ret;
    });
}
