// UpdateUnlinkOldPHPConf: removes the obsolete /usr/vemo/etc/php.ini.
#include <errno.h>
#include <unistd.h>

#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"

// Deletes the file and logs the outcome. ENOENT counts as done, so only another unlink failure is
// logged separately and returns -1.
extern "C" int UpdateUnlinkOldPHPConf(void)
{
    int err = 0;
    if (unlink("/usr/vemo/etc/php.ini") != 0 && errno != ENOENT) {
        VEMO_LOG("Failed to remove /usr/vemo/etc/php.ini, errno=(%m)");
        err = -1;
    }
    VEMO_LOG("%s, err: %d", "UpdateUnlinkOldPHPConf", err);
    return err;
}
