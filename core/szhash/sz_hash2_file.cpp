// VLIBCSzHash2File: writes a section head and the pairs of a map.
#include <stdio.h>

#include "private/vemo_log.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"

namespace {

// The pair format is handed to fprintf with two texts: it may hold no
// conversion other than its two "%s" (and "%%").
bool TakesTwoTexts(const char *szFormat)
{
    int texts = 0;
    for (const char *p = szFormat; *p; p++) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            p++;
        } else if (p[1] == 's') {
            texts++;
            p++;
        } else {
            return false;
        }
    }
    return texts == 2;
}

}  // namespace

extern "C" int VLIBCSzHash2File(FILE *fp, const char *szSection, const SzHash *pHash, const char *szFormat)
{
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (!szFormat) szFormat = "%s=%s\n";
    if (VLIBCFileCheckFormat(szFormat) != 1 || !TakesTwoTexts(szFormat)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (szSection && fprintf(fp, "[%s]\n", szSection) < 0) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    if (!pHash) return 0;
    for (int i = 0; i < pHash->nSlots; i++) {
        const SzHashSlot &s = pHash->slots[i];
        if (!s.key) continue;
        if (fprintf(fp, szFormat, s.key, s.value) < 0) {
            VEMO_SET_ERR(VLIBERR_WRITE);
            return -1;
        }
    }
    return 0;
}
