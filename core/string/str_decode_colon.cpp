// VLIBCStrDecodeColon: undoes the escaping of ':' and ';' in stored fields.
#include <string.h>

#include "private/vemo_log.h"
#include "vlibc_string.h"

// Turns ;, into a colon and ;; into a semicolon, so a;,b;;c becomes a:b;c and the result is 5.
extern "C" int VLIBCStrDecodeColon(const char *szText, char *szOut, size_t cbOut)
{
    if (!szText || !szOut || szOut == szText) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Decoding never lengthens a text, so room for the input is enough.
    if (cbOut < strlen(szText) + 1) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    size_t n = 0;
    for (const char *p = szText; *p; p++) {
        if (*p != ';') {
            szOut[n++] = *p;
            continue;
        }
        if (p[1] == ',') {
            szOut[n++] = ':';
        } else if (p[1] == ';') {
            szOut[n++] = ';';
        } else {
            // A semicolon followed by anything else, or by the end, stops decoding; the part
            // before it is still returned as success.
            break;
        }
        p++;
    }
    szOut[n] = '\0';
    return static_cast<int>(n);
}
