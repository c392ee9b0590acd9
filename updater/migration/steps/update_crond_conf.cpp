// UpdateCrondConf: drops two obsolete lines from /etc/crontab.
#include <errno.h>
#include <sys/stat.h>

#include <string>

#include "network/vemo_cronline.h"
#include "private/vemo_guarded.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_crontab.h"
#include "vlibc_error.h"

extern "C" int UpdateCrondConf(void)
try {
    int result = 0;
    struct stat st;
    // Only a missing crontab has nothing to drop: one that cannot be
    // read (a folder, a read error) is a failure.
    if (stat(VEMO_CRONTAB_PATH, &st) == 0 || errno != ENOENT) {
        vemo::LockBits lock(0, FILE_LOCK2_CRONTAB, FILE_LOCK_EXCLUSIVE, vemo::cron::kCrontabLockSeconds);
        int r = !lock.held() ? -1 : vemo::RewriteFile(VEMO_CRONTAB_PATH, [](vemo::RewriteStreams &s) {
            bool dropped = false;
            std::string line;
            while (s.ReadLine(line)) {
                if (line.find("vacuumdb") != std::string::npos ||
                    line.find("/bin/rm -f /var/log/*.html") != std::string::npos) {
                    dropped = true;
                    continue;
                }
                s.Write(line);
            }
            return dropped ? vemo::REWRITE_COMMIT : vemo::REWRITE_DISCARD;
        });
        if (r < 0) {
            VEMO_LOG("Failed to remove vacuumdb and \"rm -f /var/log/*.html\" from crontab.");
            result = -1;
        }
    }
    VEMO_LOG("%s", "UpdateCrondConf");
    return result;
}
VEMO_GUARD_END(0)
