// VLIBCSzListJoin: the items joined by a separator into a growing buffer.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"
#include "vlibc_string.h"

// Measures the joined text first, enlarges the caller's buffer only if it is null or too small,
// then copies the items in. An empty list returns 0 and leaves the buffer as it was.
extern "C" int VLIBCSzListJoin(const SzList *pList, const char *szSep, char **ppBuf, size_t *pcbBuf)
{
    if (!pList || !szSep || !ppBuf || !pcbBuf) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (pList->nItem == 0) return 0;

    size_t cbSep = strlen(szSep);
    // The 1 is for the terminator; a separator is counted after every item, the last included.
    size_t need = 1;
    for (int i = 0; i < pList->nItem; i++) need += strlen(vemo::SzListTextAt(pList, i)) + cbSep;
    // The size is returned as an int, so a larger one is refused before the buffer is touched.
    if (need > INT32_MAX) {
        VEMO_LOG("Out of memory!!");
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    if (!*ppBuf || *pcbBuf < need) {
        *ppBuf = static_cast<char *>(VLIBCReallocf(*ppBuf, need));
        if (!*ppBuf) {
            *pcbBuf = 0;
            VEMO_LOG("Out of memory!!");
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        *pcbBuf = need;
    }
    char *buf = *ppBuf;
    memset(buf, 0, *pcbBuf);
    size_t pos = 0;
    for (int i = 0; i < pList->nItem; i++) {
        const char *text = vemo::SzListTextAt(pList, i);
        size_t n = strlen(text);
        memcpy(buf + pos, text, n);
        pos += n;
        memcpy(buf + pos, szSep, cbSep);
        pos += cbSep;
    }
    // Cuts off the last separator: "a" and "b" with "," need 5 bytes, pos ends at 4, and the
    // terminator at 3 leaves "a,b". The return value is still 5.
    buf[pos - cbSep] = '\0';
    return static_cast<int>(need);
}
