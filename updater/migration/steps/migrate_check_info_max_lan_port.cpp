// MigrateCheckInfoMaxLanPort: copies the model's LAN port count into the
// settings.
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

// Carries maxlanport from the defaults file to the settings file as text, without parsing it as a
// number. The result stays -1 unless both the read and the write succeed.
extern "C" int MigrateCheckInfoMaxLanPort(void)
{
    const char *szName = "MigrateCheckInfoMaxLanPort";
    char szValue[32] = {};
    int ret = -1;
    // A result of 0 is a failure too, so the settings are overwritten only after a value was read.
    if (VLIBCFileGetKeyValue(VLIBC_INFO_DEFAULTS_CONF, "maxlanport", szValue, sizeof szValue, 0) <= 0) {
        VEMO_LOG_ERRSTATE("[%s] failed to get maxlanport from /etc.defaults/vemoinfo.conf errno=", szName);
    } else if (VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "maxlanport", szValue, "%s=\"%s\"\n") < 0) {
        VEMO_LOG_ERRSTATE("[%s] failed to set maxlanport(%s) into /etc/vemoinfo.conf errno=", szName, szValue);
    } else {
        ret = 0;
    }
    VEMO_LOG("[%s] %s !", szName, ret == 0 ? "Success" : "Failed");
    return ret;
}
