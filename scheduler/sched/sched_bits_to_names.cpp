// VEMOSchedBitsToNames: the names of the set positions of a '0'/'1' string.
#include <stdio.h>
#include <string.h>

#include "vemo_sched.h"

namespace {
// Shared result buffer: a later call overwrites the text returned before.
char g_names[4096];
}

// Any character but '0' counts as set: "101" with names a, b, c gives "a,c". A null name adds an
// empty item.
extern "C" char *VEMOSchedBitsToNames(const char *bits, const char *const *names, unsigned count)
{
    if (!bits || !names || strnlen(bits, count) < count) return nullptr;
    g_names[0] = '\0';
    size_t used = 0;
    bool first = true;
    for (unsigned i = 0; i < count; i++) {
        if (bits[i] == '0') continue;
        const int n =
            snprintf(g_names + used, sizeof g_names - used, "%s%s", first ? "" : ",", names[i] ? names[i] : "");
        first = false;
        if (n > 0) used += static_cast<size_t>(n);
        // snprintf reports the untruncated length, so used can pass the buffer size; stopping here
        // keeps the next size subtraction from wrapping.
        if (used >= sizeof g_names - 1) break;  // full
    }
    return g_names;
}
