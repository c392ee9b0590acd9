// UpdateBackupCrontabToSched: placeholder; answers -1 (the step failed).
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"

extern "C" int UpdateBackupCrontabToSched(void)
{
    VEMO_LOG("%s is not built yet", "UpdateBackupCrontabToSched");
    return -1;
}
