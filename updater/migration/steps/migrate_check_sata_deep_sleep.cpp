// MigrateCheckSataDeepSleep: drops the SATA deep-sleep settings on models
// without the feature.
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

extern "C" int MigrateCheckSataDeepSleep(void)
{
    char szValue[8] = {};
    // A value, or a defaults file that cannot be read: keep the settings.
    if (VLIBCFileGetKeyValue(VLIBC_INFO_DEFAULTS_CONF, "sata_deep_sleep_en", szValue, sizeof szValue, 0) != 0) return 0;
    if (VLIBCFileRemoveKey(VLIBC_INFO_CONF, "sata_deep_sleep_en") < 0)
        VEMO_LOG("Failed to VLIBCFiIleRemoveKey: %s", "sata_deep_sleep_en");
    if (VLIBCFileRemoveKey(VLIBC_INFO_CONF, "satadeepsleeptimer") < 0)
        VEMO_LOG("Failed to VLIBCFileRemoveKey: %s", "satadeepsleeptimer");
    return 0;
}
