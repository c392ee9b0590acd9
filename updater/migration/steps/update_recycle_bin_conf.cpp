// UpdateRecycleBinConf: lets the share library turn the old global
// recycle-bin switch into the switches of the shares.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_share.h"

extern "C" int UpdateRecycleBinConf(void)
try {
    if (VEMOShareRecycleBinConfUpgrade() < 0) {
        VEMO_LOG_ERRSTATE("Upgrade recycle bin conf failed. ");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
