// VLIBCStrTok: pushes the non-empty tokens of a text.
#include "vemo_tokens.h"
#include "vlibc_string.h"

extern "C" int VLIBCStrTok(const char *szText, const char *szDelim, SzList **ppList)
{
    return vemo::PushTokens(szText, szDelim, ppList, VLIBCStrTokNext);
}
