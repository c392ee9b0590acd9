// VLIBCUnicodeUTF16StrUpper: upper-cases UTF-16 text by the process locale.
#include <stdlib.h>
#include <unicode/ustring.h>

#include "private/vemo_log.h"
#include "vlibc_string.h"
#include "vlibc_unicode.h"

// Upper-cases NUL-terminated text into a heap buffer of the caller, growing it until the result
// and its NUL fit, and returns the length in UTF-16 units without the NUL, or -1. Growing may move
// the block, so callers must read *ppOut again afterwards.
extern "C" int VLIBCUnicodeUTF16StrUpper(const UChar *pText, UChar **ppOut, int cchOut)
{
    if (!pText || !ppOut || !*ppOut || cchOut < 1) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const char *locale = nullptr;
    if (VLIBCUnicodeGetLocale(nullptr, &locale) != 1) return -1;
    for (;;) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = u_strToUpper(*ppOut, cchOut, pText, -1, locale, &err);
        // A result that fills the buffer exactly has no NUL: grow for it too.
        if (err == U_BUFFER_OVERFLOW_ERROR || err == U_STRING_NOT_TERMINATED_WARNING) {
            if (n >= INT32_MAX / 2) {
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                return -1;
            }
            // ICU reports the full length needed even when the buffer is too small, so one more
            // unit for the NUL is enough: 10 units in a buffer of 10 give n = 10 and a retry with
            // 11.
            cchOut = n + 1;
            *ppOut = static_cast<UChar *>(VLIBCReallocf(*ppOut, sizeof(UChar) * static_cast<size_t>(cchOut)));
            if (!*ppOut) {
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                return -1;
            }
            continue;
        }
        if (U_FAILURE(err)) {
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            return -1;
        }
        return n;
    }
}
