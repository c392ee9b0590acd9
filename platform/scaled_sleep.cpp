/*
 * Sleeps for a duration divided by a factor read from a file, so a scale of 10 turns 5000 ms into
 * 500. The file is read again for each sleep, and a missing or unusable one means real time.
 */
#include "platform/scaled_sleep.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

namespace vemo::platform {
namespace {

double TimeScale()
{
    FILE *f = fopen(kTimeScaleFile, "re");
    if (!f) return 1.0;
    char buf[64] = {0};
    const bool got = fgets(buf, sizeof buf, f) != nullptr;
    fclose(f);
    if (!got) return 1.0;
    char *end = nullptr;
    errno = 0;
    const double scale = strtod(buf, &end);
    if (end == buf || errno != 0 || !isfinite(scale) || scale <= 0.0) return 1.0;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    return *end == '\0' ? scale : 1.0;
}

}  // namespace

unsigned long long ScaledMilliseconds(unsigned long long ms)
{
    const double scale = TimeScale();
    if (scale == 1.0) return ms;
    const double scaled = static_cast<double>(ms) / scale;
    // A scale below 1 lengthens the time; converting a double past 2^64 (about 1.845e19) to an
    // integer is undefined, so such results fall back to the unscaled value.
    if (scaled >= 1.8e19) return ms;
    return static_cast<unsigned long long>(scaled);
}

void ScaledSleepMs(unsigned long long ms)
{
    const unsigned long long total = ScaledMilliseconds(ms);
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(total / 1000);
    ts.tv_nsec = static_cast<long>((total % 1000) * 1000000);
    // When a signal interrupts, nanosleep stores the time left in ts, so the loop sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace vemo::platform
