// vemoschedule_sync: rewrites the task lines of /etc/crontab from the store.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Loads the whole store with no filter, sorts it by id and passes it to the crontab writer, each
// step running only if the one before succeeded. An empty list skips the sort but is still
// written, which clears old task lines from the crontab. The list is freed on success and failure
// alike.
extern "C" int vemoschedule_sync(void)
{
    return vemo::Guarded(-1, []() -> int {
        VEMO_SCHED_TASK *list = nullptr;
        int ret = 0;
        if (vemoschedule_list(&list, nullptr) < 0) {
            VEMO_LOG("get task list failed. " VEMO_ERR_FMT, VEMO_ERR_ARGS);
            ret = -1;
        } else if (list && VEMOSchedTaskListSort(&list, "id", 1) < 0) {
            VEMO_LOG("failed to sort task list. " VEMO_ERR_FMT, VEMO_ERR_ARGS);
            ret = -1;
        } else if (vemoschedule_write_crontab(list) < 0) {
            VEMO_LOG("sync task list failed. " VEMO_ERR_FMT, VEMO_ERR_ARGS);
            ret = -1;
        }
        VEMOSchedTaskListFree(&list);
        return ret;
    });
}
