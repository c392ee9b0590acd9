// VLIBCStrSep: pushes every token of a text, the empty ones too.
#include <string.h>

#include "vemo_tokens.h"
#include "vlibc_string.h"

extern "C" int VLIBCStrSep(const char *szText, const char *szDelim, SzList **ppList)
{
    return vemo::PushTokens(szText, szDelim, ppList, strsep);
}
