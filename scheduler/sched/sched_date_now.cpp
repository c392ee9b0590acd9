// VEMOSchedDateNow: the current local date and time.
#include <time.h>

#include "private/vemo_clock.h"
#include "private/vemo_log.h"
#include "vemo_sched.h"

// Fills the date from local time, shifting the struct tm values: tm_year 124 becomes 2024 and
// tm_mon 0 becomes 1. The weekday keeps Sunday as 0. Seconds are dropped, and pDate is untouched
// on failure.
extern "C" int VEMOSchedDateNow(VEMO_SCHED_DATE *pDate)
{
    if (!VEMO_ARG_OK(((void *)0) != pDate, 0)) return -1;
    struct tm tm {};
    if (!vemo::LocalTime(vemo::NowSeconds(), &tm)) {
        VEMO_LOG("localtime failed. %m");
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    pDate->year = tm.tm_year + 1900;
    pDate->month = tm.tm_mon + 1;
    pDate->day = tm.tm_mday;
    pDate->weekday = tm.tm_wday;
    pDate->hour = tm.tm_hour;
    pDate->minute = tm.tm_min;
    return 0;
}
