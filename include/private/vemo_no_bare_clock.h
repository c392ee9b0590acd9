// Every product source is compiled with this header first (-include, see
// cmake/clock_rule.cmake): the wall clock is read and its times are turned
// into dates only through vemo_clock.h (NowSeconds, LocalTime, MakeTime),
// which give 64-bit seconds and dates past 2038 on the box's i386 build,
// where time_t has 32 bits and time(), localtime_r() and mktime() fail or
// wrap there. The C library's calls that take or give a time_t do not
// compile: each is a function-like macro naming a deleted function, so
// `time(nullptr)` fails ("use of deleted function
// vemo_bare_clock_refused_time") while `struct tm` and `time_t` in a
// stored record still compile, and `std::time` or `::mktime` fail as well.
// The system headers that declare them are taken in first: a later include
// of them is a no-op. core/private_clock.cpp, which implements vemo_clock.h,
// is the only source without the rule (VEMO_CLOCK_ALLOWED); the check in
// tests/clock_rule_check.sh holds the rest (CLOCK_REALTIME and
// gettimeofday, which cannot be refused here, among them).
#ifndef VEMO_PRIVATE_NO_BARE_CLOCK_H
#define VEMO_PRIVATE_NO_BARE_CLOCK_H

#if defined(__cplusplus) && !defined(VEMO_CLOCK_ALLOWED)

#include <sys/time.h>
#include <time.h>

#include <ctime>

#define VEMO_REFUSE_BARE_CLOCK(fn) \
    template <class... A>          \
    void vemo_bare_clock_refused_##fn(A &&...) = delete;

VEMO_REFUSE_BARE_CLOCK(time)
VEMO_REFUSE_BARE_CLOCK(localtime)
VEMO_REFUSE_BARE_CLOCK(localtime_r)
VEMO_REFUSE_BARE_CLOCK(gmtime)
VEMO_REFUSE_BARE_CLOCK(gmtime_r)
VEMO_REFUSE_BARE_CLOCK(mktime)
VEMO_REFUSE_BARE_CLOCK(timegm)
VEMO_REFUSE_BARE_CLOCK(timelocal)
VEMO_REFUSE_BARE_CLOCK(ctime)
VEMO_REFUSE_BARE_CLOCK(ctime_r)
VEMO_REFUSE_BARE_CLOCK(difftime)

#undef VEMO_REFUSE_BARE_CLOCK

#define time(...) vemo_bare_clock_refused_time(__VA_ARGS__)
#define localtime(...) vemo_bare_clock_refused_localtime(__VA_ARGS__)
#define localtime_r(...) vemo_bare_clock_refused_localtime_r(__VA_ARGS__)
#define gmtime(...) vemo_bare_clock_refused_gmtime(__VA_ARGS__)
#define gmtime_r(...) vemo_bare_clock_refused_gmtime_r(__VA_ARGS__)
#define mktime(...) vemo_bare_clock_refused_mktime(__VA_ARGS__)
#define timegm(...) vemo_bare_clock_refused_timegm(__VA_ARGS__)
#define timelocal(...) vemo_bare_clock_refused_timelocal(__VA_ARGS__)
#define ctime(...) vemo_bare_clock_refused_ctime(__VA_ARGS__)
#define ctime_r(...) vemo_bare_clock_refused_ctime_r(__VA_ARGS__)
#define difftime(...) vemo_bare_clock_refused_difftime(__VA_ARGS__)

#endif

#endif
