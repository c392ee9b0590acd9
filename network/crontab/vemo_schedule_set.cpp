// VEMOScheduleSet: writes a schedule line and tells crond.
#include "network/vemo_cronline.h"
#include "private/vemo_keyfile.h"
#include "vemo_crontab.h"

extern "C" int VEMOScheduleSet(const VEMOSCHEDULE *pSchedule, int append)
try {
    if (vemo::cron::WriteSchedule(pSchedule, append, "VEMOScheduleSet") != 0) return -1;
    vemo::cron::HupCrond();
    return 0;
}
VEMO_GUARD_END(-1)
