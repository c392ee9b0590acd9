// wins_domain_info_dc_get: the controller that answered the last join and
// whether that answer is fresh (under 31 seconds old).
#include <stdlib.h>

#include "private/vemo_clock.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"

extern "C" int wins_domain_info_dc_get(const char *szServerKey, const char *szTimeKey, char *szDC, size_t cbDC)
{
    if (!VEMO_ARG_OK(((void *)0) != szServerKey, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szTimeKey, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szDC, 0)) return -1;
    if (!VEMO_ARG_OK(0 < cbDC, cbDC)) return -1;
    int got = wins_domain_info_get(szServerKey, szDC, cbDC);
    if (got <= 0) return got;
    char when[1024];
    got = wins_domain_info_get(szTimeKey, when, sizeof when);
    if (got < 0) return -1;
    if (got == 0) return 1;
    long long then = strtoll(when, nullptr, 10);
    long long now = vemo::NowSeconds();
    return now - then < 31 ? 1 : 0;
}
