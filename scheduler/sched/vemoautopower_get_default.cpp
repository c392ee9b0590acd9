// vemoautopower_get_default: the auto power back end's defaults.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

extern "C" int vemoautopower_get_default(VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    return vemo::SchedApplyDefaults(pTask, "Power", "#schedule:power_on_off#");
}
VEMO_GUARD_END(-1)
