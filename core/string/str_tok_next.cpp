// VLIBCStrTokNext: the next non-empty token; the text is cut in place.
#include <string.h>

#include "private/vemo_log.h"
#include "vlibc_string.h"

extern "C" char *VLIBCStrTokNext(char **ppszCursor, const char *szDelim)
{
    if (!ppszCursor || !szDelim) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    char *tok;
    do {
        tok = strsep(ppszCursor, szDelim);
    } while (tok && !*tok);
    return tok;
}
