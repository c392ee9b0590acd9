// VEMOSchedDateNormalize: brings a date into range (day 32 of a month is a
// day of the next one, month 13 a month of the next year) in local time and
// fills its weekday.
#include <errno.h>
#include <time.h>

#include "private/vemo_clock.h"
#include "private/vemo_log.h"
#include "vemo_sched.h"

extern "C" int VEMOSchedDateNormalize(VEMO_SCHED_DATE *pDate)
{
    if (!VEMO_ARG_OK(((void *)0) != pDate, 0)) return -1;
    struct tm tm {};
    tm.tm_year = pDate->year - 1900;
    tm.tm_mon = pDate->month - 1;
    tm.tm_mday = pDate->day;
    tm.tm_hour = pDate->hour;
    tm.tm_min = pDate->minute;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;  // the zone decides whether summer time applies
    int64_t t = 0;
    if (!vemo::MakeTime(&tm, &t)) {
        VEMO_LOG("mktime failed. %m");
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    struct tm out {};
    if (!vemo::LocalTime(t, &out)) {
        VEMO_LOG("localtime failed. %m");
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    pDate->year = out.tm_year + 1900;
    pDate->month = out.tm_mon + 1;
    pDate->day = out.tm_mday;
    pDate->weekday = out.tm_wday;
    pDate->hour = out.tm_hour;
    pDate->minute = out.tm_min;
    return 0;
}
