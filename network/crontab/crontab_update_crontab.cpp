// crontab_update_crontab: the shared writer of schedule lines.
#include <syslog.h>

#include "network/vemo_cronline.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "vemo_crontab.h"

// Replaces or appends the line of a command, or removes it when szLine is null, and signals crond
// only if hup is 1. The arguments are checked first, one exclusive lock then spans the edit and
// the mode change, and the signal goes out after the release.
extern "C" int crontab_update_crontab(const char *szKey, const char *szLine, int hup)
try {
    if (!szKey || vemo::cron::IsBlankCommand(szKey) || vemo::cron::HasLineBreak(szKey) ||
        (szLine && vemo::cron::HasLineBreak(szLine))) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The mode is set under the same hold as the line.
    vemo::LockBits lock(0, FILE_LOCK2_CRONTAB, FILE_LOCK_EXCLUSIVE, vemo::cron::kCrontabLockSeconds);
    vemo::cron::Done done = vemo::cron::Done::kNothing;
    vemo::cron::Edit edit = szLine ? vemo::cron::Edit::kReplaceOrAppend : vemo::cron::Edit::kRemove;
    // EditLine takes the same lock itself, so this relies on a nested hold being granted. It
    // reports the step it had planned, which lets the log name what failed; done is still kNothing
    // when the lock or the read failed.
    if (!lock.held() || vemo::cron::EditLine(VEMO_CRONTAB_PATH, szKey, szLine ? szLine : "", edit, &done) != 0) {
        const char *what = "get";
        switch (done) {
        case vemo::cron::Done::kReplaced:
            what = "set";
            break;
        case vemo::cron::Done::kAppended:
            what = "add";
            break;
        case vemo::cron::Done::kRemoved:
            what = "remove";
            break;
        case vemo::cron::Done::kNothing:
            what = szLine ? "get" : "remove";
            break;
        }
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to %s line in crontab (0x%x)", __FILE_NAME__, __LINE__, what,
                     VLIBCErrorStateCode());
        return -1;
    }
    vemo::cron::SetMode(VEMO_CRONTAB_PATH);
    lock.Release();
    if (hup == 1) vemo::cron::HupCrond();
    return 0;
}
VEMO_GUARD_END(-1)
