// VEMOSchedTaskNextTriggerSet: writes when the task starts next, as
// "YYYY-MM-DD HH:MM", or "N/A" for a once task that will not run again.
#include <stdio.h>

#include <algorithm>

#include "private/vemo_log.h"
#include "vemo_sched.h"

namespace {

// Today's run times are gathered up to this many; later repeats are not looked at.
constexpr int kMaxRunsPerDay = 32;

void WriteTrigger(VEMO_SCHED_TASK *task, const VEMO_SCHED_DATE &d)
{
    snprintf(task->szNextTriggerTime, sizeof task->szNextTriggerTime, "%04u-%02u-%02u %02u:%02u", unsigned(d.year),
             unsigned(d.month), unsigned(d.day), unsigned(d.hour), unsigned(d.minute));
}

// The first of today's run times strictly later than now (hour * 100 + minute).
bool NextRunToday(const VEMO_SCHED_TASK *task, const VEMO_SCHED_DATE &now, unsigned *time)
{
    unsigned times[kMaxRunsPerDay];
    int n = 0;
    times[n++] = task->runHour * 100 + task->runMin;
    if (task->repeatHour != 0) {
        const unsigned last = std::max(task->runHour, task->lastWorkHour);
        for (unsigned k = 1; n < kMaxRunsPerDay; k++) {
            const unsigned hour = task->runHour + k * task->repeatHour;
            if (hour > last) break;
            times[n++] = hour * 100 + task->runMin;
        }
    }
    const unsigned nowTime = unsigned(now.hour) * 100 + unsigned(now.minute);
    for (int i = 0; i < n; i++) {
        if (times[i] > nowTime) {
            *time = times[i];
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int VEMOSchedTaskNextTriggerSet(VEMO_SCHED_TASK *pTask)
{
    if (!VEMO_ARG_OK(((void *)0) != pTask, 0)) return -1;
    if (!VEMO_ARG_OK(VEMO_SCHED_TYPE_ONCE <= pTask->type && pTask->type <= VEMO_SCHED_TYPE_YEARLY, pTask->type))
        return -1;

    VEMO_SCHED_DATE now{};
    if (VEMOSchedDateNow(&now) < 0) {
        VEMO_LOG_ERRSTATE("get date failed. ");
        VEMO_LOG_ERRSTATE("get trigger date failed. [%ld] ", long(pTask->id));
        return -1;
    }
    const VEMO_SCHED_DATE start{int(pTask->startYear), int(pTask->startMonth), int(pTask->startDay), 0,
                                int(pTask->runHour),   int(pTask->runMin)};
    const int type = pTask->type;
    bool lookToday = false;
    switch (type) {
    case VEMO_SCHED_TYPE_ONCE:
    case VEMO_SCHED_TYPE_MONTHLY:
    case VEMO_SCHED_TYPE_YEARLY: {
        const int c = VEMOSchedDateCompare(&now, &start);
        if (c < 0) {  // not started yet: the start date as it stands
            WriteTrigger(pTask, start);
            return 0;
        }
        if (c == 0) lookToday = true;
        else if (type == VEMO_SCHED_TYPE_MONTHLY) lookToday = unsigned(now.day) == pTask->startDay;
        else if (type == VEMO_SCHED_TYPE_YEARLY)
            lookToday = unsigned(now.month) == pTask->startMonth && unsigned(now.day) == pTask->startDay;
        break;
    }
    case VEMO_SCHED_TYPE_DAILY:
        lookToday = true;
        break;
    default:  // weekly
        lookToday = pTask->szWeek[now.weekday] != '0';
        break;
    }

    unsigned time = 0;
    if (lookToday && NextRunToday(pTask, now, &time)) {
        VEMO_SCHED_DATE d = now;
        d.hour = int(time / 100);
        d.minute = int(time % 100);
        WriteTrigger(pTask, d);
        return 0;
    }

    // The next day of occurrence after today.
    VEMO_SCHED_DATE d = now;
    switch (type) {
    case VEMO_SCHED_TYPE_ONCE:
        snprintf(pTask->szNextTriggerTime, sizeof pTask->szNextTriggerTime, "N/A");
        return 0;
    case VEMO_SCHED_TYPE_DAILY:
        d.day += 1;
        break;
    case VEMO_SCHED_TYPE_WEEKLY: {
        int k = 1;
        while (k <= 7 && pTask->szWeek[(now.weekday + k) % 7] == '0') k++;
        d.day += k;  // 8 when no day of the week has runs
        break;
    }
    case VEMO_SCHED_TYPE_MONTHLY:
        d.day = int(pTask->startDay);
        if (unsigned(now.day) >= pTask->startDay) d.month += 1;
        break;
    default:  // yearly
        d.month = int(pTask->startMonth);
        d.day = int(pTask->startDay);
        if (pTask->startMonth < unsigned(now.month) ||
            (pTask->startMonth == unsigned(now.month) && unsigned(now.day) >= pTask->startDay))
            d.year += 1;
        break;
    }
    if (VEMOSchedDateNormalize(&d) < 0) {
        VEMO_LOG_ERRSTATE("date normalization failed. ");
        VEMO_LOG_ERRSTATE("get trigger date failed. [%ld] ", long(pTask->id));
        return -1;
    }
    d.hour = int(pTask->runHour);
    d.minute = int(pTask->runMin);
    WriteTrigger(pTask, d);
    return 0;
}
