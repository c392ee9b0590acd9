// Whether a line is a section header: '[' first, ']' its last non-blank.
#include <ctype.h>

#include "vlibc_file.h"

extern "C" int VLIBCFileIsSectionLine(const char *szLine, size_t cbLine)
{
    if (!szLine || cbLine == 0 || szLine[0] != '[') return 0;
    size_t end = 0;
    while (end < cbLine && szLine[end]) ++end;
    while (end > 0 && isspace(static_cast<unsigned char>(szLine[end - 1]))) --end;
    return (end > 1 && szLine[end - 1] == ']') ? 1 : 0;
}
