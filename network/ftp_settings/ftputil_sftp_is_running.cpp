// ftputil_sftp_is_running: whether SFTP is on and its daemon is alive.

#include "private/vemo_log.h"
#include "vemo_ftp_settings.h"
#include "vlibc_proc.h"

// Looks for sshd when the configured port is 22 and for sftpd on any other port. A failed settings
// read answers 0, the same as a service that is off.
extern "C" int ftputil_sftp_is_running(void)
{
    // Zeroed because the settings call frees the old root pointer.
    SFTP_CONFIG config = {};
    if (ftputil_sftp_config_basic_get(&config) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to get SFTP original config.", __FILE_NAME__, __LINE__);
        ftputil_sftp_config_free(&config);
        return 0;
    }
    int running = 0;
    if (config.enabled) running = VLIBCProcIsProcAlive(config.port == 22 ? "sshd" : "sftpd");
    ftputil_sftp_config_free(&config);
    return running == 1 ? 1 : 0;
}
