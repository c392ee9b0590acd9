// VLIBCUnicodeUTF8StrCaseCmp: orders two UTF-8 texts without regard to case.
#include <string.h>
#include <unicode/ucol.h>

#include "private/vemo_log.h"
#include "vemo_unicode.h"
#include "vlibc_unicode.h"

namespace {

// The upper-cased UTF-16 form of a text into *ppOut; its length, or -1.
int32_t UpperWide(const char *szText, vemo::HeapBuffer<UChar> &out)
{
    size_t len = strlen(szText);
    if (len > (INT32_MAX - 8) / 4) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    vemo::HeapBuffer<UChar> wide;
    int32_t n = vemo::Utf8ToUtf16(szText, static_cast<int32_t>(len), static_cast<int32_t>(len + 1), &wide.p);
    if (n < 0) return -1;
    int32_t cap = 2 * n + 1;
    out.p = static_cast<UChar *>(malloc(sizeof(UChar) * static_cast<size_t>(cap)));
    if (!out.p) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    return VLIBCUnicodeUTF16StrUpper(wide.p, &out.p, cap);
}

}  // namespace

extern "C" int VLIBCUnicodeUTF8StrCaseCmp(const char *a, const char *b)
{
    if (!a || !b) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -2;
    }
    UCollator *coll = VLIBCUnicodeOpenCollator();
    if (!coll) return -2;
    vemo::HeapBuffer<UChar> ua, ub;
    int32_t na = UpperWide(a, ua);
    if (na < 0) return -2;
    int32_t nb = UpperWide(b, ub);
    if (nb < 0) return -2;
    switch (ucol_strcoll(coll, ua.p, na, ub.p, nb)) {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return 0;
    }
}
