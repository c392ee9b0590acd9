// VLIBCStrCat: appends a text to a growing buffer.
#include <string.h>

#include "private/vemo_log.h"
#include "vlibc_string.h"

extern "C" int VLIBCStrCat(char **ppBuf, size_t *pcbBuf, const char *szText)
{
    if (!ppBuf || !pcbBuf) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (!szText || !*szText) return 0;
    const size_t cbText = strlen(szText);
    // Growth is by at least 1024 bytes, and by more for long texts, so one step holds the new text
    // and its terminator: 1022 characters give 1024, 2000 give 2001.
    const size_t step = cbText > 1022 ? cbText + 1 : 1024;

    if (!*ppBuf || *pcbBuf < 1) {
        // A block without a known size is taken as empty.
        char *p = static_cast<char *>(VLIBCReallocf(*ppBuf, step));
        *ppBuf = p;
        if (!p) {
            *pcbBuf = 0;
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        // Zeroed so that the length scan below finds an empty text.
        memset(p, 0, step);
        *pcbBuf = step;
    }
    size_t cbContent = strnlen(*ppBuf, *pcbBuf);
    // With 1020 characters in 1024 bytes, adding 10 needs 1031, so the buffer grows to 2048.
    if (cbContent + cbText + 1 > *pcbBuf) {
        size_t cbNew = *pcbBuf + step;
        char *p = static_cast<char *>(VLIBCReallocf(*ppBuf, cbNew));
        *ppBuf = p;
        if (!p) {
            *pcbBuf = 0;
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        *pcbBuf = cbNew;
    }
    memcpy(*ppBuf + cbContent, szText, cbText + 1);
    return 0;
}
