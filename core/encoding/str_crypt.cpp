// VEMOStrCrypt: scramble a text, keeping a NUL after it.
#include <string.h>

#include "vlibc_encoding.h"

#include "private/vemo_log.h"

// Hands the text without its NUL to VEMOBufCrypt, which zeroes the output before filling it.
extern "C" int VEMOStrCrypt(const char *szText, void *pOut, size_t *pcbOut)
{
    if (!szText || !pOut || !pcbOut) {
        VEMO_LOG_RAW(LOG_ERR, "%s %s(%d): wrong parameters", __FILE_NAME__, "VEMOStrCrypt", __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const size_t len = strlen(szText);
    // Equality is refused too: a 5-character text needs 6 bytes, so that one zero byte remains
    // after it.
    if (len >= *pcbOut) {
        VEMO_LOG_RAW(LOG_ERR, "%s %s(%d): iLen is not enough!!", __FILE_NAME__, "VEMOStrCrypt", __LINE__);
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return VEMOBufCrypt(szText, len, pOut, pcbOut);
}
