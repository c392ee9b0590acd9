// The back-end table of the task operations and the operations of the
// schedule back end, which keeps ordinary tasks as sections of a store file
// and runs them from /etc/crontab.
#ifndef VEMO_SCHED_BACKEND_H
#define VEMO_SCHED_BACKEND_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "private/vemo_log.h"
#include "vemo_autopower.h"
#include "vemo_sched.h"

#define VEMO_SCHED_STORE_PATH "/usr/vemo/etc/scheduled_tasks"
#define VEMO_SCHED_WORK_PATH "/tmp/scheduled_tasks"
// The pair lines of the store. Every value is quoted: the reader trims
// blanks and one pair of surrounding quotes, so a value that begins or ends
// with either reads back byte for byte only inside quotes of its own.
#define VEMO_SCHED_PAIR_FORMAT "%s=\"%s\"\n"
// Decides, when a power-off time comes, whether the box may power off.
#define VEMO_POWEROFF_CHECK "/usr/vemo/bin/vemo_poweroff_feasible_check"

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
// Runs the slot of the task's back end: its answer. When no row serves the
// task logs "No <slot> backend (...) is found for task [...]" and fails with
// 0x2000; a failing slot is logged with the error triple.
// Logs and errors carry the caller's position.
int SchedRunSlot(SchedSlot slot, VEMO_SCHED_TASK *pTask, SourcePos pos);
// Hands the result to the POST plug-ins of an event of
// VEMOSchedTaskPluginInit and frees it (NULL: nothing to do).
void SchedPluginPost(VEMO_SCHED_PLUGIN_EVENT *event, int result, SourcePos pos);

// Seeds a missing (or untrustworthy) working copy of the store from the
// persistent copy. 0, or -1.
int SchedStoreSeed();

// What the task line of /etc/crontab takes from a task: a few numbers in
// place of the whole record.
struct SchedCronTask {
    int32_t id;
    int32_t state;
    int32_t type;
    char szWeek[VEMO_SCHED_WEEK_SIZE];
    uint32_t startMonth;
    uint32_t startDay;
    uint32_t runHour;
    uint32_t runMin;
    uint32_t repeatHour;
    uint32_t lastWorkHour;
};
SchedCronTask SchedCronOf(const VEMO_SCHED_TASK *pTask);
// True when the task's fields give a valid crontab line; logs why not.
bool SchedTaskCronValid(const SchedCronTask &task);
// The crontab line of an enabled task, with its line end.
std::string SchedTaskCronLine(const SchedCronTask &task);

// Reads the working copy (seeded first) in one pass and hands each section
// name in file order to `visit` with the pairs of the first section of that
// name (NULL when they could not be had; logged), as the section reader
// gives them. A negative answer of `visit` ends the read. 0 (no working
// copy: no section), or -1.
int SchedStoreRead(const std::function<int(const std::string &name, const SzHash *pairs)> &visit);
// Fills the task from a section's pairs and sets its next trigger time;
// false when either fails (logged): the listings leave such a section out.
bool SchedTaskFromSection(VEMO_SCHED_TASK *pTask, const SzHash *pairs);

// One section of the store as the listings see it: its name, and its task
// when the section reads as one.
struct SchedStoreEntry {
    std::string name;
    bool read;
    SchedCronTask task;
};
// Every section of the store, in file order, appended to `entries`. 0, or
// -1. With `keep`, the listing is also kept for the next one, which takes
// it instead of parsing again when the store has not changed a byte since
// (naming a new task lists the store, and creating it right after lists it
// again). Every listing drops what was kept.
int SchedStoreEntries(std::vector<SchedStoreEntry> &entries, bool keep = false);
// The entry the store gives for the task once vemoschedule_set_section has
// written it under its id: its pair lines read back as the reader reads
// them.
SchedStoreEntry SchedStoreReadBack(const VEMO_SCHED_TASK *pTask);
// The lowest free task id among the tasks of the entries.
long SchedNextFreeId(const std::vector<SchedStoreEntry> &entries);
// Rewrites the task lines of /etc/crontab for the entries, in the order
// of the task list (the tasks of the store by id, equal ids in reverse file
// order). 0, or -1 (logged).
int SchedSyncEntries(const std::vector<SchedStoreEntry> &entries);

// Fills the task with the defaults of the parameter table under the given
// name and app name (the other texts empty, daily, enabled, id -1). 0, or
// -1 (logged).
int SchedApplyDefaults(VEMO_SCHED_TASK *pTask, const char *szName, const char *szAppName);
// Runs a command through the shell and gives its outcome as a run status
// and comment (the comment cut to cbComment bytes). Always 0.
int SchedRunShell(const char *szCmd, int *pStatusCode, char *szComment, size_t cbComment);

}  // namespace vemo

extern "C" {
int vemoschedule_init(const char *szName, VEMO_SCHED_BACKEND *pBackend);
int vemoschedule_sync(void);
int vemoschedule_create(VEMO_SCHED_TASK *pTask);
int vemoschedule_edit(VEMO_SCHED_TASK *pTask);
int vemoschedule_delete(long id);
int vemoschedule_get_default(VEMO_SCHED_TASK *pTask);
int vemoschedule_get_by_id(long id, VEMO_SCHED_TASK *pTask);
int vemoschedule_run(const VEMO_SCHED_TASK *pTask, int *pStatusCode, char *szComment, size_t cbComment);
int vemoschedule_list(VEMO_SCHED_TASK **ppTaskList, VEMO_SCHED_TASK_FILTER filter);
int vemoschedule_next_id(long *pID);
int vemoschedule_set_section(long id, const VEMO_SCHED_TASK *pTask);
int vemoschedule_write_crontab(const vemo::SchedCronTask *pTasks, size_t count);

int vemoautopower_init(const char *szName, VEMO_SCHED_BACKEND *pBackend);
int vemoautopower_sync(void);
int vemoautopower_create(VEMO_SCHED_TASK *pTask);
int vemoautopower_edit(VEMO_SCHED_TASK *pTask);
int vemoautopower_delete(long id);
int vemoautopower_get_default(VEMO_SCHED_TASK *pTask);
int vemoautopower_is_own_id(long id);
int vemoautopower_get_by_id(long id, VEMO_SCHED_TASK *pTask);
int vemoautopower_run(const VEMO_SCHED_TASK *pTask, int *pStatusCode, char *szComment, size_t cbComment);
int vemoautopower_list(VEMO_SCHED_TASK **ppTaskList, VEMO_SCHED_TASK_FILTER filter);
// The id of an entry: 60,000,000 (power-on) or 80,000,000 (power-off)
// + enabled x 10,000,000 + weekdays x 10,000 + hour x 100 + minute; -1
// without an entry.
long vemoautopower_get_from_psched(const AUTO_POWER_SCHED_ENTRY *psched, int power_off);
// 1 when the id is an auto power id (the entry and the list filled when
// given), else 0.
int vemoautopower_id_to_psched(long id, AUTO_POWER_SCHED_ENTRY *psched, int *power_off);
int vemoautopower_task_from_psched(VEMO_SCHED_TASK *pTask, const AUTO_POWER_SCHED_ENTRY *psched, int power_off);
int vemoautopower_task_to_psched(AUTO_POWER_SCHED_ENTRY *pSched, const VEMO_SCHED_TASK *pTask);
// Replaces (task given) or removes (NULL) the entry of the id, or appends
// the task's entry when the id names none: 1 written, 0 nothing done, -1.
int vemoautopower_set_psched(long id, const VEMO_SCHED_TASK *pTask);
}

#endif
