// ShareStatusTextGet: the text form of a share's status for the plug-ins.
#include <cstdio>

#include "private/vemo_log.h"
#include "vemo_share.h"

extern "C" int ShareStatusTextGet(int status, char *szBuf, int cbBuf)
{
    if (!VEMO_ARG_OK(NULL != szBuf && 0 < cbBuf, cbBuf)) return -1;
    const char *szText = "other";
    if (0 == (status & 0xF)) szText = "normal";
    else if ((status & 0x3) == 0x3) szText = "encrypt";
    else if (status & VEMO_SHARE_STATUS_ENCRYPTED) szText = "decrypt";
    std::snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", szText);
    return 0;
}
