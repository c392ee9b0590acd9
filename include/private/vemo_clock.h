// Times in 64 bits where time_t has 32: the i386 build keeps the C library's
// 32-bit time_t (the records of the box's libraries hold one) and reaches the
// times past 2038 through the library's 64-bit entry points.
#ifndef VEMO_PRIVATE_CLOCK_H
#define VEMO_PRIVATE_CLOCK_H

#include <stdint.h>
#include <time.h>

namespace vemo {

// The current time, seconds since 1970.
int64_t NowSeconds();

// The local time of `t` (localtime_r); false when the zone's rules cannot
// place it.
bool LocalTime(int64_t t, struct tm *out);

// The time of a local date (mktime: fields out of range carried over,
// tm_isdst -1 for the zone to decide; `tm` normalised); false when it
// cannot be placed.
bool MakeTime(struct tm *tm, int64_t *out);

}  // namespace vemo

#endif
