// Splitting a text into an SzList, shared by the tokenising string helpers.
#ifndef VEMO_PRIVATE_TOKENS_H
#define VEMO_PRIVATE_TOKENS_H

#include "vlibc_szlist.h"

namespace vemo {

// Pushes every token that `next` (strsep or VLIBCStrTokNext) cuts from a copy
// of `text` at the characters of `delim`. The number pushed, or -1 with the
// error state set (0x0D00 bad arguments, 0x0200 out of memory, or the push's).
int PushTokens(const char *text, const char *delim, SzList **ppList, char *(*next)(char **, const char *));

}  // namespace vemo

#endif
