// vemoschedule_init: fills the schedule back end's row of the table.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Accepts only its own back-end name and then fills the row with the schedule functions. Unlike
// the auto power row, it has no ownership test for ids.
extern "C" int vemoschedule_init(const char *szName, VEMO_SCHED_BACKEND *pBackend)
{
    if (!VEMO_ARG_OK(((void *)0) != szName, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pBackend, 0)) return -1;
    if (strcmp(szName, "vemoschedule") != 0) {
        VEMO_LOG("backend name is mismatch for vemoschedule!! [%s]", szName);
        return -1;
    }
    // The row borrows the caller's string, which must outlive it. On a wrong name the row has not
    // been written at all.
    pBackend->szName = szName;
    pBackend->sync = vemoschedule_sync;
    pBackend->create = vemoschedule_create;
    pBackend->edit = vemoschedule_edit;
    pBackend->del = vemoschedule_delete;
    pBackend->get_default = vemoschedule_get_default;
    pBackend->is_own_id = nullptr;  // asked for every id
    pBackend->get_by_id = vemoschedule_get_by_id;
    pBackend->run = vemoschedule_run;
    pBackend->list = vemoschedule_list;
    return 0;
}
