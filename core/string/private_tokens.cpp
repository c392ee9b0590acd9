// vemo::PushTokens: the loop behind VLIBCStrTok and VLIBCStrSep.
#include "vemo_tokens.h"

#include <stdlib.h>
#include <string.h>

#include <memory>

#include "private/vemo_log.h"

namespace vemo {

// The next function decides what counts as a token: for a,,b split at commas, strsep yields three
// and VLIBCStrTokNext two.
int PushTokens(const char *text, const char *delim, SzList **ppList, char *(*next)(char **, const char *))
{
    if (!text || !delim || !ppList || !*ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The tokenizer cuts its text in place and moves the cursor, so the copy keeps the start for
    // free.
    std::unique_ptr<char, decltype(&free)> copy(strdup(text), &free);
    if (!copy) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    char *cursor = copy.get();
    int n = 0;
    while (char *tok = next(&cursor, delim)) {
        if (VLIBCSzListPush(ppList, tok) < 0) return -1;
        n++;
    }
    return n;
}

}  // namespace vemo
