// ShareSectionNameParse: the name of a "[name]" section line.
#include <cstdio>
#include <cstring>

#include "private/vemo_log.h"
#include "vemo_share.h"

// Copies what follows the first '[' and cuts it at the last ']', so "[web]" gives "web" and
// "[a]b]" gives "a]b". A line without brackets is copied whole.
extern "C" int ShareSectionNameParse(const char *szLine, char *szBuf, int cbBuf)
{
    if (!VEMO_ARG_OK(NULL != szLine && NULL != szBuf && 0 < cbBuf, cbBuf)) return -1;
    const char *pOpen = std::strchr(szLine, '[');
    const char *pStart = pOpen ? pOpen + 1 : szLine;
    std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", pStart);
    char *pClose = std::strrchr(szBuf, ']');
    if (pClose) *pClose = '\0';
    return 0;
}
