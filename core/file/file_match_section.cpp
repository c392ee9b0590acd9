// Whether a line is the header of a named section: "[name]" with only
// blanks after the ']'.
#include <ctype.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileMatchSection(const char *szLine, size_t cbLine, const char *szSection)
{
    if (!szLine || !szSection) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    size_t len = strnlen(szLine, cbLine);
    size_t name = strlen(szSection);
    if (len < name + 2 || szLine[0] != '[') return 0;
    if (memcmp(szLine + 1, szSection, name) != 0 || szLine[name + 1] != ']') return 0;
    for (size_t i = name + 2; i < len; ++i) {
        if (!isspace(static_cast<unsigned char>(szLine[i]))) return 0;
    }
    return 1;
}
