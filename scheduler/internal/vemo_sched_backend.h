// The back-end table of the task operations and the operations of the
// schedule back end, which keeps ordinary tasks as sections of a store file
// and runs them from /etc/crontab.
#ifndef VEMO_SCHED_BACKEND_H
#define VEMO_SCHED_BACKEND_H

#include <stddef.h>

#include <string>

#include "vemo_sched.h"

#define VEMO_SCHED_STORE_PATH "/usr/vemo/etc/scheduled_tasks"
#define VEMO_SCHED_WORK_PATH "/tmp/scheduled_tasks"
#define VEMO_SCHED_STORE_TEMPLATE "/tmp/scheduled_tasks.tmp.XXXXXX"
#define VEMO_SCHED_RUNNER "/tmp/vemoschedtask"

namespace vemo {

struct SchedBackendTable {
    VEMO_SCHED_BACKEND rows[VEMO_SCHED_BACKEND_MAX];
    int count;
    bool initialised;
};
SchedBackendTable &SchedBackends();

// The slot of a row as a member pointer, for finding rows by operation.
enum class SchedSlot { Create, Edit, GetDefault };
// The row number of the first row of the back end with the slot; -1 none.
int SchedFindRow(int32_t backend, SchedSlot slot);

// Seeds a missing (or untrustworthy) working copy of the store from the
// persistent copy. 0, or -1.
int SchedStoreSeed();
// True when the task's fields give a valid crontab line; logs why not.
bool SchedTaskCronValid(const VEMO_SCHED_TASK *pTask);
// The crontab line of an enabled task, with its line end.
std::string SchedTaskCronLine(const VEMO_SCHED_TASK *pTask);

}  // namespace vemo

extern "C" {
int vemoschedule_init(const char *szName, VEMO_SCHED_BACKEND *pBackend);
int vemoschedule_sync(void);
int vemoschedule_create(VEMO_SCHED_TASK *pTask);
int vemoschedule_edit(VEMO_SCHED_TASK *pTask);
int vemoschedule_delete(long id);
int vemoschedule_get_default(VEMO_SCHED_TASK *pTask);
int vemoschedule_get_by_id(long id, VEMO_SCHED_TASK *pTask);
int vemoschedule_run(const VEMO_SCHED_TASK *pTask, int *pStatusCode, char *szComment,
                     size_t cbComment);
int vemoschedule_list(VEMO_SCHED_TASK **ppTaskList, VEMO_SCHED_TASK_FILTER filter);
int vemoschedule_next_id(long *pID);
int vemoschedule_set_section(long id, const VEMO_SCHED_TASK *pTask);
int vemoschedule_write_crontab(const VEMO_SCHED_TASK *pTaskList);
int vemoautopower_init(const char *szName, VEMO_SCHED_BACKEND *pBackend);
}

#endif
