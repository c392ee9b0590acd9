// vemoautopower_init: placeholder of the auto power back end. It answers as
// a box without auto power schedules: the row gets its name and no
// operation, so the dispatchers pass over it.
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int vemoautopower_init(const char *szName, VEMO_SCHED_BACKEND *pBackend)
{
    if (!VEMO_ARG_OK(((void *)0) != szName, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pBackend, 0)) return -1;
    pBackend->szName = szName;
    return 0;
}
