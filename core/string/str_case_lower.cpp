// VLIBCStrCaseLower: lowers the ASCII letters of a text.
#include <string.h>

#include "private/vemo_log.h"
#include "vlibc_string.h"

extern "C" char *VLIBCStrCaseLower(char *szText, int reserved, char *szOut, size_t cbOut)
{
    (void)reserved;
    if (!szText) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    size_t len = strlen(szText);
    // The size is checked only for a separate output; lowering in place needs no extra room and
    // ignores cbOut.
    if (szOut && cbOut < len + 1) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return nullptr;
    }
    char *dest = szOut ? szOut : szText;
    // memmove allows the output to overlap the text, and len + 1 brings the terminator along.
    memmove(dest, szText, len + 1);
    for (size_t i = 0; i < len; i++) {
        if (dest[i] >= 'A' && dest[i] <= 'Z') dest[i] = static_cast<char>(dest[i] - 'A' + 'a');
    }
    return dest;
}
