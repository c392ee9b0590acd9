// UpdateNtpToNtpd: renames the NTP switch run_ntpdate to run_ntpd.
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

// Carries the value of run_ntpdate over to run_ntpd, then removes the old key. When no value can
// be read the settings stay untouched and the result is still 0; a failed write or removal gives
// -1.
extern "C" int UpdateNtpToNtpd(void)
{
    char szValue[32] = {};
    int ret = 0;
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "run_ntpdate", szValue, sizeof szValue, 0) <= 0) {
        VEMO_LOG_ERRSTATE("Failed to get run_ntpdate in /etc/vemoinfo.conf.");
    } else {
        // The format puts the value in double quotes: yes is written as run_ntpd="yes".
        if (VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "run_ntpd", szValue, "%s=\"%s\"\n") < 0) {
            VEMO_LOG_ERRSTATE("Failed to add run_ntpd in /etc/vemoinfo.conf.");
            ret = -1;
        }
        if (VLIBCFileRemoveKey(VLIBC_INFO_CONF, "run_ntpdate") < 0) {
            VEMO_LOG_ERRSTATE("Failed to remove run_ntpdate in /etc/vemoinfo.conf.");
            ret = -1;
        }
    }
    VEMO_LOG("updater: %s, err=%d", "UpdateNtpToNtpd", ret);
    return ret;
}
