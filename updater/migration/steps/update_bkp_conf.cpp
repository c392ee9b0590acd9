// UpdateBkpConf: placeholder; answers -1 (the step failed).
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"

extern "C" int UpdateBkpConf(void)
{
    VEMO_LOG("%s is not built yet", "UpdateBkpConf");
    return -1;
}
