/* The fixed clock of the tests, the part libfaketime lacks on the i386
 * build: the C library's 64-bit clock entry points (__time64,
 * __clock_gettime64), which the product reads where time_t has 32 bits
 * (vemo_clock.h) and libfaketime does not replace. Preloaded beside
 * libfaketime (testkit/main.cpp), it reads the same file on every call
 * (FAKETIME_TIMESTAMP_FILE, whole seconds since 1970), so a frozen clock
 * may lie past 2038; without the file the real clock runs. Built for both
 * architectures ("$LIB" in its preload entry picks one), so that the 64-bit
 * programs a test starts load it too: there it holds nothing. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#if defined(__i386__)

/* The C library's 64-bit time record of the 32-bit build. */
struct vemo_timespec64 {
    int64_t tv_sec;
    int32_t tv_nsec;
    int32_t pad;
};

/* The frozen clock's seconds; 0 when it runs free. */
static int frozen(int64_t *out)
{
    const char *file = getenv("FAKETIME_TIMESTAMP_FILE");
    if (!file || !*file) return 0;
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[32];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = 0;
    char *end = NULL;
    long long s = strtoll(text, &end, 10);
    if (end == text) return 0;
    *out = s;
    return 1;
}

int64_t __time64(int64_t *t)
{
    int64_t s;
    if (!frozen(&s)) {
        int64_t (*real)(int64_t *) = (int64_t(*)(int64_t *))dlsym(RTLD_NEXT, "__time64");
        s = real ? real(NULL) : -1;
    }
    if (t) *t = s;
    return s;
}

int __clock_gettime64(clockid_t id, struct vemo_timespec64 *ts)
{
    int64_t s;
    if ((id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE) && frozen(&s)) {
        ts->tv_sec = s;
        ts->tv_nsec = 0;
        return 0;
    }
    int (*real)(clockid_t, struct vemo_timespec64 *) =
        (int (*)(clockid_t, struct vemo_timespec64 *))dlsym(RTLD_NEXT, "__clock_gettime64");
    return real ? real(id, ts) : -1;
}

#endif
