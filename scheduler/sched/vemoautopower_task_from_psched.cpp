// vemoautopower_task_from_psched: fills a task (holding the back end's
// defaults) from an auto power entry.
#include <stdio.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched_backend.h"

// Translates an entry into task fields through the task setters, then has the next trigger time
// worked out. The power_off flag selects the texts and whether the task can be run by hand. Fields
// not set here keep what the caller put in, so the defaults must be applied beforehand, as
// vemoautopower_list does.
extern "C" int vemoautopower_task_from_psched(VEMO_SCHED_TASK *pTask, const AUTO_POWER_SCHED_ENTRY *psched,
                                              int power_off)
try {
    if (!VEMO_ARG_OK(NULL != pTask, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != psched, 0)) return -1;
    char week[VEMO_SCHED_WEEK_SIZE] = {};
    // Bit d of the mask becomes character d, so a mask of 62 gives "0111110".
    for (int d = 0; d < 7; d++) week[d] = (psched->weekdays & (1u << d)) ? '1' : '0';
    const char *onOff = power_off ? "off" : "on";
    char appArgs[16];
    snprintf(appArgs, sizeof appArgs, "power%s", onOff);
    char action[32];
    snprintf(action, sizeof action, "#schedule:power_%s#", onOff);
    VEMOSchedTaskSetEnabled(pTask, psched->enabled == 1 ? 1 : 0);
    VEMOSchedTaskSetWeek(pTask, week);
    // 127 has all seven day bits set; a mask with fewer days makes the task weekly.
    if (psched->weekdays == 127) VEMOSchedTaskSetTypeDaily(pTask);
    else VEMOSchedTaskSetTypeWeekly(pTask);
    VEMOSchedTaskSetRunHour(pTask, psched->hour);
    // The same first and last hour with a repeat of 0 describes a single run a day.
    VEMOSchedTaskSetLastWorkHour(pTask, psched->hour);
    VEMOSchedTaskSetRunMin(pTask, psched->minute);
    VEMOSchedTaskSetRepeatHour(pTask, 0);
    VEMOSchedTaskSetListable(pTask, 1);
    VEMOSchedTaskSetCanEditName(pTask, 0);
    VEMOSchedTaskSetCanEditOwner(pTask, 0);
    // Only power off has something to run: vemoautopower_run just reports a power-on task as done.
    VEMOSchedTaskSetCanRunFromUI(pTask, power_off ? 1 : 0);
    VEMOSchedTaskSetCanRunAppSameTime(pTask, 1);
    VEMOSchedTaskSetCanRunTaskSameTime(pTask, 1);
    VEMOSchedTaskSetApp(pTask, "VEMO.VUI.TaskScheduler.AutoPower");
    // vemoautopower_run compares this text with "poweroff" to choose its action, so the two must
    // stay the same.
    VEMOSchedTaskSetAppArgs(pTask, appArgs);
    VEMOSchedTaskSetAppName(pTask, "#schedule:power_on_off#");
    VEMOSchedTaskSetAction(pTask, action);
    VEMOSchedTaskSetBackend(pTask, VEMO_SCHED_BACKEND_AUTOPOWER);
    // Left to last, so that the call gets the task with its time, week and type already filled in.
    if (VEMOSchedTaskNextTriggerSet(pTask) < 0) {
        VEMO_LOG_ERRSTATE("Failed to obtain next trigger time. id:[%ld]. ", (long)pTask->id);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
