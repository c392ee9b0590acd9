// VLIBCStrTok: pushes the non-empty tokens of a text.
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "private/vemo_log.h"
#include "vlibc_string.h"

// Walks a private copy with VLIBCStrTokNext, which writes into its text, and returns the number of
// tokens pushed.
extern "C" int VLIBCStrTok(const char *szText, const char *szDelim, SzList **ppList)
{
    if (!szText || !szDelim || !ppList || !*ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::unique_ptr<char, decltype(&free)> copy(strdup(szText), &free);
    if (!copy) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    char *cursor = copy.get();
    int n = 0;
    while (char *tok = VLIBCStrTokNext(&cursor, szDelim)) {
        // A failed push ends the call, but tokens pushed before it stay in the list.
        if (VLIBCSzListPush(ppList, tok) < 0) return -1;
        n++;
    }
    return n;
}
