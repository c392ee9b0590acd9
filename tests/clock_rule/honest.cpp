// Product code as the clock rule lets it be: the clock and dates through
// vemo_clock.h, time_t and struct tm in records, the monotonic clock for
// time limits, formatting of a broken-down time.
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

#include "private/vemo_clock.h"

struct Record {
    time_t time;
    struct tm when;
};

std::string Stamp(Record *r)
{
    r->time = static_cast<time_t>(vemo::NowSeconds());
    if (!vemo::LocalTime(vemo::NowSeconds(), &r->when)) return "";
    int64_t back = 0;
    if (!vemo::MakeTime(&r->when, &back)) return "";
    char text[32];
    strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &r->when);
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto start = std::chrono::steady_clock::now();
    struct stat st {};
    (void)st.st_mtime;
    (void)start;
    return text;
}
