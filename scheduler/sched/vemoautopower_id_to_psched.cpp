// vemoautopower_id_to_psched: the auto power entry a task id encodes.
#include "vemo_sched_backend.h"

// Reads an id as decimal fields: a lead digit of 6 to 9, three digits of weekday mask, then hour
// and minute. 71270730 gives power on, enabled, mask 127, 07:30.
extern "C" int vemoautopower_id_to_psched(long id, AUTO_POWER_SCHED_ENTRY *psched, int *power_off)
{
    const long q = id / 10000000L;
    if (q < 6 || q > 9) return 0;
    if (power_off) *power_off = q >= 8 ? 1 : 0;
    if (psched) {
        psched->enabled = (q == 7 || q == 9) ? 1 : 0;
        psched->weekdays = static_cast<uint8_t>((id / 10000L) % 1000L);
        psched->hour = static_cast<uint8_t>((id / 100L) % 100L);
        psched->minute = static_cast<uint8_t>(id % 100L);
    }
    return 1;
}
