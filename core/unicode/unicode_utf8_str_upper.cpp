// VLIBCUnicodeUTF8StrUpper: upper-cases UTF-8 text through UTF-16.
#include <string.h>
#include <unicode/ustring.h>

#include "private/vemo_log.h"
#include "vemo_unicode.h"
#include "vlibc_unicode.h"

// Upper-cases UTF-8 text into the caller's buffer and returns the byte length of the whole result,
// without the NUL, even when it does not fit. Pure ASCII is mapped byte by byte; other text goes
// to UTF-16, through VLIBCUnicodeUTF16StrUpper and back. A result too long for cbOut leaves an
// empty string rather than a cut one, so callers must compare the return value with cbOut. A cbOut
// of 0 asks for the length alone.
extern "C" int VLIBCUnicodeUTF8StrUpper(const char *szText, char *szOut, int cbOut)
{
    if (cbOut < 0 || !szText || (cbOut > 0 && !szOut)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    size_t len = strlen(szText);
    if (len == 0) {
        if (cbOut > 0) szOut[0] = '\0';
        return 0;
    }
    // A result of 2 * len units at 6 bytes each needs 12 * len + 1 bytes, which still fits int32_t
    // under this limit.
    if (len > (INT32_MAX - 8) / 12) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    // ASCII text, the common case, in one pass: the process locale (see
    // VLIBCUnicodeGetLocale) maps a to z to A to Z and leaves the rest.
    size_t ascii = 0;
    while (ascii < len && static_cast<unsigned char>(szText[ascii]) < 0x80) ascii++;
    if (ascii == len) {
        const char *locale = nullptr;
        if (VLIBCUnicodeGetLocale(nullptr, &locale) != 1) return -1;
        if (len > static_cast<size_t>(INT32_MAX)) return -1;
        if (cbOut > 0) {
            // Strictly less, because the NUL needs a byte too: 5 letters need a cbOut of at least
            // 6.
            if (len < static_cast<size_t>(cbOut)) {
                for (size_t i = 0; i <= len; i++) {
                    const char c = szText[i];
                    szOut[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
                }
            } else {
                szOut[0] = '\0';
            }
        }
        return static_cast<int>(len);
    }
    vemo::HeapBuffer<UChar> wide;
    int32_t n = vemo::Utf8ToUtf16(szText, static_cast<int32_t>(len), static_cast<int32_t>(2 * (len + 1) + 1), &wide.p);
    if (n < 0) return -1;

    vemo::HeapBuffer<UChar> upper;
    int32_t cchUpper = 2 * n + 1;
    upper.p = static_cast<UChar *>(malloc(sizeof(UChar) * static_cast<size_t>(cchUpper)));
    if (!upper.p) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    int32_t m = VLIBCUnicodeUTF16StrUpper(wide.p, &upper.p, cchUpper);
    if (m < 0) return -1;

    vemo::HeapBuffer<char> narrow;
    // A UTF-16 unit takes at most 3 bytes in UTF-8, so this leaves room to spare for the text and
    // its NUL.
    int32_t cbNarrow = 6 * m + 1;
    narrow.p = static_cast<char *>(malloc(static_cast<size_t>(cbNarrow)));
    if (!narrow.p) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    UErrorCode err = U_ZERO_ERROR;
    int32_t k = 0;
    u_strToUTF8(narrow.p, cbNarrow, &k, upper.p, m, &err);
    if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING) {
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }
    if (cbOut > 0) {
        if (k < cbOut) memcpy(szOut, narrow.p, static_cast<size_t>(k) + 1);
        else szOut[0] = '\0';
    }
    return k;
}
