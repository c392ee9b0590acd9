// vemoautopower_sync: brings the BIOS's power-on schedule and the power-off
// lines of /etc/crontab in line with /etc/power_sched.conf.
#include <stdio.h>

#include "network/vemo_cronline.h"
#include "private/vemo_guarded.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "vemo_crontab.h"
#include "vemo_sched_backend.h"
#include "vlibc_file.h"

extern "C" int vemoautopower_sync(void)
try {
    if (external_auto_power_on_set() < 0) {
        VEMO_LOG_ERRSTATE("set auto poweron failed. ");
        return -1;
    }
    AUTO_POWER_SCHED_ENTRY entries[VEMO_AUTO_POWER_MAX];
    const int n = VEMOAutoPowerConfGet(VEMO_AUTO_POWER_OFF, VEMO_AUTO_POWER_MAX, entries);
    if (n < 0) {
        VEMO_LOG_ERRSTATE("get auto power off failed. ");
        return -1;
    }
    // The old lines go and the new ones come under one hold of the
    // crontab's lock bit: no other writer sees the file in between.
    vemo::LockBits lock(0, FILE_LOCK2_CRONTAB, FILE_LOCK_EXCLUSIVE, vemo::cron::kCrontabLockSeconds);
    if (!lock.held()) {
        VEMO_LOG_ERRSTATE("Set Power Off Schedule ERROR! ");
        return -1;
    }
    bool failed = false;
    for (int calls = 0; calls < 100; calls++) {
        const int removed = VLIBCFileSetLine(VEMO_CRONTAB_PATH, VEMO_POWEROFF_CHECK, nullptr, 0);
        if (removed < 0) {
            VEMO_LOG("Failed to remove line in crontab (0x%x)", VLIBCErrorStateCode());
            failed = true;
        }
        if (removed != 1) break;
    }
    if (!failed && crontab_update_crontab(VEMO_POWEROFF_CHECK, nullptr, 1) < 0) {
        VEMO_LOG("Failed to kill crontab task (0x%x)", VLIBCErrorStateCode());
        failed = true;
    }
    // A time crontab refuses is passed over: the later ones still get
    // their lines.
    const bool cleared = !failed;
    for (int i = 0; i < n && cleared; i++) {
        if (entries[i].enabled == 0) continue;
        VEMOSCHEDULE schedule{};
        schedule.wdayMask = entries[i].weekdays;
        schedule.firstHour = entries[i].hour;
        schedule.lastHour = entries[i].hour;
        schedule.hourStep = 0;
        schedule.minute = entries[i].minute;
        schedule.runsPerDay = 0;
        snprintf(schedule.szCommand, sizeof schedule.szCommand, "%s", VEMO_POWEROFF_CHECK);
        if (VEMOScheduleSet(&schedule, 1) < 0) {
            VEMO_LOG("VEMOScheduleSet Error %d", VLIBCErrorStateCode());
            failed = true;
        }
    }
    if (failed) {
        VEMO_LOG_ERRSTATE("Set Power Off Schedule ERROR! ");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
