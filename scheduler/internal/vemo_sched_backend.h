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

#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "vemo_autopower.h"
#include "vemo_sched.h"

#define VEMO_SCHED_STORE_PATH "/usr/vemo/etc/scheduled_tasks"
#define VEMO_SCHED_WORK_PATH "/tmp/scheduled_tasks"
// Present while a process writes the copies of the store and its crontab
// lines (see SchedStoreHold).
#define VEMO_SCHED_PENDING_PATH "/usr/vemo/etc/scheduled_tasks.pending"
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

// How long an operation waits for the task store's lock bit: under a
// run of creates from several processes a writer may wait for all the
// others' changes.
constexpr int kSchedStoreLockSeconds = 30;

// A hold of the task store's lock bit (FILE_LOCK2_SCHEDTASK) for a scope:
// exclusive for an operation that changes the store (taken before the
// crontab's bit), shared for one that only reads it. Holds nest within a
// process; a failed take is logged with its 0x0400, and held() is false.
// While this process writes either copy, the store is marked pending
// (VEMO_SCHED_PENDING_PATH); the outermost hold removes the mark at its
// end unless SchedStoreKeepPending was called.
class SchedStoreHold {
public:
    explicit SchedStoreHold(bool write);
    ~SchedStoreHold();
    SchedStoreHold(const SchedStoreHold &) = delete;
    SchedStoreHold &operator=(const SchedStoreHold &) = delete;
    bool held() const { return lock_.held(); }

private:
    LockBits lock_;
    bool write_;
};

// The store as an operation under a hold is to see it. Normally the working
// copy (only root's own file counts; read from the descriptor it was judged
// on). A missing one is seeded from the persistent copy; one that is not a
// whole store (empty while the persistent copy is not, cut short of it, its
// last line cut, or not readable to its end) is taken from the persistent
// copy, loudly, and made again from it. A pending mark that this process
// did not make is left by a change that was killed: the persistent copy is
// the store (the working copy when there is none yet), and the working copy
// and the task lines of /etc/crontab are made again from it and the killed
// writer's temporary files removed. `present`: whether there is a store at
// all. 0, or -1.
int SchedStoreLoad(std::string &text, bool *present = nullptr);
// Replaces both copies by `text`, the persistent one first, under an
// exclusive hold; `old` and `oldPresent` are what SchedStoreLoad gave. 0,
// or -1 (logged): when the working copy cannot be replaced, the persistent
// copy is put back as it was.
int SchedStoreWrite(const std::string &old, bool oldPresent, const std::string &text);
// The store's copies or the task lines of /etc/crontab stay out of line
// after this operation: the pending mark stays for the next one.
void SchedStoreKeepPending();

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

// Reads the store (SchedStoreLoad, under a shared hold) in one pass and hands each section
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
// True when the text reads as a store to its end (every header within the
// reader's bounds).
bool SchedStoreParses(const std::string &text);
// The entries of a store's text, as SchedStoreEntries gives them. 0, or -1.
int SchedEntriesOf(const std::string &text, std::vector<SchedStoreEntry> &entries);
// The pairs of the first section named `name` in a store's text, as the
// section reader gives them: their number (0: no such section, or an empty
// one), or -1.
int SchedStoreSection(const std::string &text, const std::string &name, SzHash **pairs);
// The lowest free task id among the tasks of the entries.
long SchedNextFreeId(const std::vector<SchedStoreEntry> &entries);
// The last id vemoschedule_next_id gave in this process (for the default
// name "Task <id>"), noted and then taken once by the create that follows;
// 0 when none is noted.
void SchedNoteHandedOutId(long id);
long SchedTakeHandedOutId();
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
