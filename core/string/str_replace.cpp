// VLIBCStrReplace: replaces the first occurrence of a part.
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vlibc_string.h"

extern "C" int VLIBCStrReplace(char *szText, const char *szOld, const char *szNew, char *szOut, size_t cbOut)
{
    if (!szText || !szOld || !szNew) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const size_t cbText = strlen(szText);
    const size_t cbOld = strlen(szOld);
    const size_t cbNew = strlen(szNew);
    // length(text) + length(new) - length(old) + 1, without going below zero
    if (cbText + cbNew + 1 > cbOut + cbOld) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    const char *found = strstr(szText, szOld);
    if (!found) {
        if (szOut && szOut != szText) {
            // The output receives the text as it is, when it can hold it;
            // otherwise it is left empty. Either way the answer is "not
            // found": the size only has to hold a replaced text.
            if (cbText + 1 <= cbOut) memmove(szOut, szText, cbText + 1);
            else if (cbOut > 0) szOut[0] = '\0';
        }
        return 0;
    }
    std::string result(szText, static_cast<size_t>(found - szText));
    result += szNew;
    result += found + cbOld;
    memcpy(szOut ? szOut : szText, result.c_str(), result.size() + 1);
    return 1;
}
