// VLIBCProcArgEscape: a backslash before every character.
#include "vlibc_proc.h"

#include "private/vemo_log.h"

// Writes two bytes per input byte plus a NUL, so "ab" needs a buffer of 5. If the room runs out,
// the result is -1 and the buffer holds the whole pairs that fitted, terminated.
extern "C" int VLIBCProcArgEscape(const char *szText, char *szOut, size_t cbOut)
{
    if (!VEMO_ARG_OK(NULL != szText && NULL != szOut && 0 < cbOut, cbOut)) {
        return -1;
    }
    size_t o = 0;
    for (const char *p = szText; *p; p++) {
        if (o + 2 >= cbOut) {
            szOut[o] = '\0';
            return -1;
        }
        szOut[o++] = '\\';
        szOut[o++] = *p;
    }
    szOut[o] = '\0';
    return 0;
}
