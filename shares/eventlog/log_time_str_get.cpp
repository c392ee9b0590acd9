// log_time_str_get: a time as local "%Y/%m/%d %H:%M:%S".
#include <time.h>

#include "private/vemo_clock.h"
#include "vemo_eventlog.h"

namespace {

char g_time[101];

}  // namespace

extern "C" const char *log_time_str_get(int64_t t)
{
    struct tm tm;
    g_time[0] = '\0';
    if (vemo::LocalTime(t, &tm)) strftime(g_time, sizeof g_time, "%Y/%m/%d %H:%M:%S", &tm);
    return g_time;
}
