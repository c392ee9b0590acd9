// MigrateSetConfigureToNo: makes the box run its first-time setup again,
// unless it was installed through the web installer or a group install.
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

extern "C" int MigrateSetConfigureToNo(void)
{
    if (VLIBCFileExist("/.WEBINST_OK") || VLIBCFileExist("/.GRINST_OK")) return 0;
    if (VLIBCINFOSetKeyValue("configured", "no") < 0) {
        VEMO_LOG("[%s] Failed to set 'configured' of /etc/vemoinfo.conf to no", "MigrateSetConfigureToNo");
        return -1;
    }
    VEMO_LOG("[%s] Success to set 'configured' of /etc/vemoinfo.conf to no", "MigrateSetConfigureToNo");
    return 0;
}
