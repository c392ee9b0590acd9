// UpdateUnlinkManUtil: removes the obsolete /usr/vemo/etc/manutil.conf.
#include <errno.h>
#include <unistd.h>

#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"

// Deletes the file and logs the result either way. A file that is already gone counts as success,
// so a rerun returns 0 too.
extern "C" int UpdateUnlinkManUtil(void)
{
    static const char kFile[] = "/usr/vemo/etc/manutil.conf";
    int err = 0;
    if (unlink(kFile) != 0 && errno != ENOENT) {
        VEMO_LOG("Failed to update [%s], errno=%m", kFile);
        err = -1;
    }
    VEMO_LOG("%s, err: %d", "UpdateUnlinkManUtil", err);
    return err;
}
