// UpdatePoweroffSched: lets every scheduled shutdown check first whether the
// box may be powered off.
#include <stdio.h>
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_crontab.h"

extern "C" int UpdatePoweroffSched(void)
try {
    const char *szOld = "/sbin/poweroff";
    VEMOSCHEDULE sched;
    int found;
    for (;;) {
        memset(&sched, 0, sizeof sched);
        found = VEMOScheduleGet(szOld, &sched);
        if (found != 1) break;
        // The new line first: a failed add keeps the old one.
        snprintf(sched.szCommand, sizeof sched.szCommand, "%s", "/usr/vemo/bin/vemo_poweroff_feasible_check");
        if (VEMOScheduleSetNoHup(&sched, 1) < 0) {
            VEMO_LOG_ERRSTATE("Failed to add the poweroff check schedule ");
            return -1;
        }
        if (VEMOScheduleRemoveNoHup(szOld) < 0) break;
    }
    if (found < 0) {
        VEMO_LOG("Failed to get poweroff task");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
