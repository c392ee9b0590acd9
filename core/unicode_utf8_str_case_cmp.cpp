// VLIBCUnicodeUTF8StrCaseCmp: orders two UTF-8 texts without regard to case.
#include <string.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include "private/vemo_log.h"
#include "vemo_unicode.h"
#include "vlibc_unicode.h"

namespace {

// Texts of up to this many UTF-16 units are compared in buffers on the
// stack; longer ones go through the heap.
constexpr int32_t kShort = 256;

// The upper-cased UTF-16 form of a text in a block of the heap; its length,
// or -1.
int32_t UpperWideOnHeap(const char *szText, size_t len, vemo::HeapBuffer<UChar> &out)
{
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

// The upper-cased UTF-16 form of a text: in `small` (kShort units) when it
// fits, else in `big`; *ppOut points at it. Its length, or -1.
int32_t UpperWide(const char *szText, UChar *small, vemo::HeapBuffer<UChar> &big, const UChar **ppOut)
{
    size_t len = strlen(szText);
    if (len < static_cast<size_t>(kShort)) {
        UChar wide[kShort];
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = 0;
        u_strFromUTF8(wide, static_cast<int32_t>(len + 1), &n, szText, static_cast<int32_t>(len), &err);
        if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING) {
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            return -1;
        }
        const char *locale = nullptr;
        if (VLIBCUnicodeGetLocale(nullptr, &locale) != 1) return -1;
        err = U_ZERO_ERROR;
        int32_t upper = u_strToUpper(small, kShort, wide, -1, locale, &err);
        if (err != U_BUFFER_OVERFLOW_ERROR && err != U_STRING_NOT_TERMINATED_WARNING) {
            if (U_FAILURE(err)) {
                VEMO_SET_ERR(VLIBERR_UNEXPECTED);
                return -1;
            }
            *ppOut = small;
            return upper;
        }
        // Upper-casing made it longer than the stack buffer.
    }
    int32_t n = UpperWideOnHeap(szText, len, big);
    *ppOut = big.p;
    return n;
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
    UChar smallA[kShort], smallB[kShort];
    vemo::HeapBuffer<UChar> bigA, bigB;
    const UChar *ua = nullptr, *ub = nullptr;
    int32_t na = UpperWide(a, smallA, bigA, &ua);
    if (na < 0) return -2;
    int32_t nb = UpperWide(b, smallB, bigB, &ub);
    if (nb < 0) return -2;
    switch (ucol_strcoll(coll, ua, na, ub, nb)) {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return 0;
    }
}
