// VLIBCStrTrimSpace: cuts blanks at both ends, then one pair of quotes.
#include <string.h>

#include "private/vemo_log.h"
#include "vlibc_string.h"

namespace {

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

}  // namespace

extern "C" int VLIBCStrTrimSpace(char *szText, char *szOut)
{
    if (!szText) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    size_t len = strlen(szText);
    // An output that begins inside the text, past its first character, is refused; one equal to
    // the text or before it is accepted.
    if (szOut && szOut > szText && szOut <= szText + len) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const char *start = szText;
    const char *end = szText + len;
    while (start < end && IsBlank(*start)) start++;
    while (end > start && IsBlank(end[-1])) end--;
    // At least two characters are required so that a lone quote is not taken as both ends. Blanks
    // inside the quotes stay, since trimming is already over.
    if (end - start >= 2 && *start == '"' && end[-1] == '"') {
        start++;
        end--;
    }
    size_t n = static_cast<size_t>(end - start);
    char *dest = szOut ? szOut : szText;
    // The kept part may overlap the destination, as when trimming in place.
    memmove(dest, start, n);
    dest[n] = '\0';
    return static_cast<int>(n);
}
