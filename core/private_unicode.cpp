// Helpers shared by the UTF-8 operations.
#include "vemo_unicode.h"

#include <unicode/ustring.h>

#include "private/vemo_log.h"

namespace vemo {

int32_t Utf8ToUtf16(const char *szText, int32_t cbText, int32_t cchCap, UChar **ppOut)
{
    *ppOut = static_cast<UChar *>(malloc(sizeof(UChar) * static_cast<size_t>(cchCap)));
    if (!*ppOut) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(*ppOut, cchCap, &n, szText, cbText, &err);
    if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING) {
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }
    return n;
}

}  // namespace vemo
