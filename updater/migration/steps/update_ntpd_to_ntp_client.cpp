// UpdateNtpdToNtpClient: renames the NTP switch run_ntpd to run_ntp_client
// and switches the NTP server off.
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

// Moves the value of run_ntpd to run_ntp_client, removes the old key, then writes run_ntp_server
// as "no". A failed write or removal gives -1.
extern "C" int UpdateNtpdToNtpClient(void)
{
    char szValue[32] = {};
    bool failed = false;
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "run_ntpd", szValue, sizeof szValue, 0) <= 0) {
        VEMO_LOG_ERRSTATE("Failed to get run_ntpd in /etc/vemoinfo.conf. ");
    } else {
        if (VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "run_ntp_client", szValue, "%s=\"%s\"\n") < 0) {
            VEMO_LOG_ERRSTATE("Failed to add run_ntp_client in /etc/vemoinfo.conf. ");
            failed = true;
        }
        if (VLIBCFileRemoveKey(VLIBC_INFO_CONF, "run_ntpd") < 0) {
            VEMO_LOG_ERRSTATE("Failed to remove run_ntpd in /etc/vemoinfo.conf. ");
            failed = true;
        }
    }
    // Outside the branch above, so the server is switched off even when there was no run_ntpd
    // value to carry over.
    if (VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "run_ntp_server", "no", "%s=\"%s\"\n") < 0) {
        VEMO_LOG_ERRSTATE("Failed to add run_ntp_server in /etc/vemoinfo.conf. ");
        return -1;
    }
    // A failed rename is reported only here, so it does not keep the server switch from being
    // written.
    return failed ? -1 : 0;
}
