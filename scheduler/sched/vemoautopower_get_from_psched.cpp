// vemoautopower_get_from_psched: the task id that encodes an auto power entry.
#include "vemo_sched_backend.h"

extern "C" long vemoautopower_get_from_psched(const AUTO_POWER_SCHED_ENTRY *psched, int power_off)
{
    if (!psched) return -1;
    // The bytes count as signed, as the entries of old files were read.
    const long base = power_off ? 80000000L : 60000000L;
    return base + static_cast<int8_t>(psched->enabled) * 10000000L + static_cast<int8_t>(psched->weekdays) * 10000L +
           static_cast<int8_t>(psched->hour) * 100L + static_cast<int8_t>(psched->minute);
}
