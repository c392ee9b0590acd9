// vemoautopower_init: the auto power back end's row of the back-end table.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Checks that it was called under the name it serves, then points the row's operations at the auto
// power functions. Dispatchers such as VEMOSchedTaskCreate later call through these pointers.
extern "C" int vemoautopower_init(const char *szName, VEMO_SCHED_BACKEND *pBackend)
{
    if (!VEMO_ARG_OK(((void *)0) != szName, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pBackend, 0)) return -1;
    if (strcmp(szName, "vemoautopower") != 0) {
        VEMO_LOG("backend name is mismatch for vemoautopower!! [%s]", szName);
        return -1;
    }
    // Only the pointer is kept, so the name string must live as long as the row. A refused name
    // returns earlier and leaves the row untouched.
    pBackend->szName = szName;
    pBackend->sync = vemoautopower_sync;
    pBackend->create = vemoautopower_create;
    pBackend->edit = vemoautopower_edit;
    pBackend->del = vemoautopower_delete;
    pBackend->get_default = vemoautopower_get_default;
    pBackend->is_own_id = vemoautopower_is_own_id;
    pBackend->get_by_id = vemoautopower_get_by_id;
    pBackend->run = vemoautopower_run;
    pBackend->list = vemoautopower_list;
    return 0;
}
