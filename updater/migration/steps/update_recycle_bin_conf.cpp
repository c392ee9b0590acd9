// UpdateRecycleBinConf: stands in for the migration step until it is built; it
// fails, so a migration that needs it reports the failure.
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"

extern "C" int UpdateRecycleBinConf(void)
{
    VEMO_LOG("%s is not built yet", "UpdateRecycleBinConf");
    return -1;
}
