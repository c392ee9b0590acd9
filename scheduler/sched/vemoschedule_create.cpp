// vemoschedule_create: stores a new task under the next free id. The store
// is listed once: for the id and, with the new task in it, for the crontab;
// the id is chosen, the section stored and the crontab rewritten under one
// exclusive hold of the store's lock bit, so that creates from several
// processes never take one id.
#include <stdio.h>

#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int vemoschedule_create(VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    if (!vemo::SchedTaskCronValid(vemo::SchedCronOf(pTask))) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    vemo::SchedStoreHold hold(true);
    if (!hold.held()) return -1;
    std::vector<vemo::SchedStoreEntry> entries;
    if (vemo::SchedStoreEntries(entries) < 0) return -1;
    const long id = vemo::SchedNextFreeId(entries);
    // The name the defaults made from the id handed out then follows the id
    // the task gets now (another process may have taken that one since).
    const long named = vemo::SchedTakeHandedOutId();
    if (named > 0 && named != id && std::string(pTask->szName) == "Task " + std::to_string(named))
        pTask->szName[0] = '\0';
    if (pTask->szName[0] == '\0') snprintf(pTask->szName, sizeof pTask->szName, "Task %ld", id);
    pTask->id = static_cast<int32_t>(id);
    if (vemoschedule_set_section(id, pTask) < 0) {
        VEMO_LOG_ERRSTATE("set task failed. [%ld] ", id);
        return -1;
    }
    // The store now holds the task in every section of its id, or in
    // a section added at the end.
    const vemo::SchedStoreEntry added = vemo::SchedStoreReadBack(pTask);
    bool replaced = false;
    for (vemo::SchedStoreEntry &e : entries) {
        if (e.name != added.name) continue;
        e = added;
        replaced = true;
    }
    if (!replaced) entries.push_back(added);
    if (vemo::SchedSyncEntries(entries) < 0) {
        VEMO_LOG_ERRSTATE("sync crontab failed. ");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
