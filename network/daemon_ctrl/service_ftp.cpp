// service_ftp: switches the FTP server on or off.
#include "vemo_daemon_ctrl.h"
#include "vlibc_info.h"

#include "private/vemo_log.h"
#include "network/vemo_rc.h"

// Stores the switch in runftpd before it runs the rc script. If the script then fails, the result
// is -1 but the stored value stays.
extern "C" int service_ftp(int blEnable)
{
    if (!VEMO_ARG_OK(blEnable == 0 || blEnable == 1, blEnable)) {
        return -1;
    }
    if (VLIBCINFOSetKeyValue("runftpd", blEnable ? "yes" : "no") != 0) {
        VEMO_LOG_ERRSTATE("Failed to set runftpd");
        return -1;
    }
    if (vemo::RunRcScript("S99ftpd.sh", blEnable ? "start" : "stop") < 0) return -1;
    return 0;
}
