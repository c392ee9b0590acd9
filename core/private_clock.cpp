// 64-bit times whatever the width of time_t (see vemo_clock.h).
#include "private/vemo_clock.h"

#include <errno.h>

// The C library's 64-bit entry points of a 32-bit time_t build.
#if defined(__i386__) && !defined(__USE_TIME_BITS64)
#define VEMO_TIME64_CALLS 1
extern "C" int64_t __time64(int64_t *);
extern "C" struct tm *__localtime64_r(const int64_t *, struct tm *);
extern "C" int64_t __mktime64(struct tm *);
#endif

namespace vemo {

int64_t NowSeconds()
{
#ifdef VEMO_TIME64_CALLS
    // time() fails past 2038 (-1, EOVERFLOW) where time_t has 32 bits.
    return __time64(nullptr);
#else
    return time(nullptr);
#endif
}

bool LocalTime(int64_t t, struct tm *out)
{
#ifdef VEMO_TIME64_CALLS
    return __localtime64_r(&t, out) != nullptr;
#else
    time_t tt = static_cast<time_t>(t);
    return localtime_r(&tt, out) != nullptr;
#endif
}

bool MakeTime(struct tm *tm, int64_t *out)
{
    errno = 0;
#ifdef VEMO_TIME64_CALLS
    int64_t t = __mktime64(tm);
#else
    int64_t t = mktime(tm);
#endif
    if (t == -1 && errno != 0) return false;
    *out = t;
    return true;
}

}  // namespace vemo
