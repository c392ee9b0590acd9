// VEMOScheduleSetNoHup: writes a schedule line without telling crond.
#include "network/vemo_cronline.h"
#include "private/vemo_keyfile.h"
#include "vemo_crontab.h"

extern "C" int VEMOScheduleSetNoHup(const VEMOSCHEDULE *pSchedule, int append)
try {
    return vemo::cron::WriteSchedule(pSchedule, append, "VEMOScheduleSetNoHup");
}
VEMO_GUARD_END(-1)
