// VLIBCStrRemove: takes out the first occurrence of a part.
#include "vlibc_string.h"

extern "C" int VLIBCStrRemove(char *szText, const char *szPart, char *szOut, size_t cbOut)
{
    return VLIBCStrReplace(szText, szPart, "", szOut, cbOut);
}
