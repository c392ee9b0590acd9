// UpdateAutoUpdateSched: points the auto-update schedule at this build's
// upgrade program.
#include <stdio.h>
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_crontab.h"

extern "C" int UpdateAutoUpdateSched(void)
try {
    const char *szOld = "/usr/vemo/bin/autoupdate.php";
    VEMOSCHEDULE sched;
    memset(&sched, 0, sizeof sched);
    if (VEMOScheduleGet(szOld, &sched) <= 0) return 0;
    // The new line first: a failure keeps the old one.
    snprintf(sched.szCommand, sizeof sched.szCommand, "%s", "/usr/vemo/sbin/vemoupgrade --fetch-all");
    if (VEMOScheduleSet(&sched, 0) < 0) {
        VEMO_LOG_ERRSTATE("Fail to set autoupdate schedule. ");
        return -1;
    }
    if (VEMOScheduleRemove(szOld) < 0) {
        VEMO_LOG_ERRSTATE("Fail to remove autoupdate schedule. ");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
