// UpdateNtpConf: reworks /etc/ntp.conf around one preferred server and drops
// the old ntpdate schedule.
#include <stdio.h>
#include <unistd.h>

#include <initializer_list>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_crontab.h"
#include "vemo_time.h"
#include "vlibc_file.h"

namespace {

// The NTP local-clock reference, for a file without any server.
constexpr char kLocalClock[] = "server 127.127.1.0 prefer";
constexpr char kPool[] = "/etc/ntp.conf.pool";

}  // namespace

extern "C" int UpdateNtpConf(void)
{
    return vemo::Guarded(0, [] {
        if (crontab_update_crontab("/usr/sbin/ntpdate", nullptr, 0) < 0)
            VEMO_LOG("Failed to remove ntpdate in /etc/crontab." VEMO_ERR_FMT, VEMO_ERR_ARGS);
        if (!VLIBCFileExist(VEMO_NTP_CONF)) return 0;

        for (const char *szKey : {"logfile", "fudge", "driftfile"})
            if (time_update_conf(szKey, nullptr) < 0)
                VEMO_LOG("Failed to remove %s in /etc/ntp.conf." VEMO_ERR_FMT, szKey, VEMO_ERR_ARGS);

        char szPrefer[128] = {};
        int got = VLIBCFileGetLine(VEMO_NTP_CONF, "prefer", szPrefer, sizeof szPrefer, 0);
        if (got < 0) {
            VEMO_LOG("Failed to get prefer line in /etc/ntp.conf." VEMO_ERR_FMT, VEMO_ERR_ARGS);
            szPrefer[0] = '\0';
        } else if (got == 0) {
            char szServer[128] = {};
            got = VLIBCFileGetLine(VEMO_NTP_CONF, "server", szServer, sizeof szServer, 0);
            if (got < 0) {
                VEMO_LOG("Failed to get server line in /etc/ntp.conf." VEMO_ERR_FMT, VEMO_ERR_ARGS);
            } else if (got > 0) {
                snprintf(szPrefer, sizeof szPrefer, "%s prefer", szServer);
            }
        }
        // Never leave the file without a server.
        if (szPrefer[0] == '\0') snprintf(szPrefer, sizeof szPrefer, "%s", kLocalClock);

        for (;;) {
            int r = VLIBCFileSetLine(VEMO_NTP_CONF, "server", nullptr, 0);
            if (r == 0) break;
            if (r < 0) {
                VEMO_LOG("Failed to remove server line in /etc/ntp.conf." VEMO_ERR_FMT, VEMO_ERR_ARGS);
                break;
            }
        }
        if (time_update_conf("prefer", szPrefer) < 0)
            VEMO_LOG("Failed to insert prefer server in /etc/ntp.conf." VEMO_ERR_FMT, VEMO_ERR_ARGS);

        if (time_update_conf("includefile /etc/ntp.conf.pool", nullptr) < 0)
            VEMO_LOG("Failed to remove includefile /etc/ntp.conf.pool");
        else unlink(kPool);
        return 0;
    });
}
