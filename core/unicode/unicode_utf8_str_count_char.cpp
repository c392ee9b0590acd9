// VLIBCUnicodeUTF8StrCountChar: the code points of a UTF-8 text.
#include <string.h>
#include <unicode/ustring.h>

#include "private/vemo_log.h"
#include "vemo_unicode.h"
#include "vlibc_unicode.h"

// Counts by way of UTF-16, where u_countChar32 takes a surrogate pair as one: a letter and an
// emoji are 3 units but count as 2. Null, oversized or unconvertible text gives -1.
extern "C" int VLIBCUnicodeUTF8StrCountChar(const char *szText)
{
    if (!szText) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    size_t len = strlen(szText);
    if (len > INT32_MAX - 2) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    vemo::HeapBuffer<UChar> wide;
    int32_t n = vemo::Utf8ToUtf16(szText, static_cast<int32_t>(len), static_cast<int32_t>(len + 1), &wide.p);
    if (n < 0) return -1;
    return u_countChar32(wide.p, n);
}
