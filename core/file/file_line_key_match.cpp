// Whether a line is a pair line of a given key.
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "vlibc_file.h"

extern "C" int VLIBCFileLineKeyMatch(const char *szLine, const char *szKey)
try {
    if (!szLine || !szKey) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    if (vemo::IsCommentLine(szLine)) return 0;
    return vemo::LineKey(szLine) == szKey ? 1 : 0;
}
VEMO_GUARD_END(0)
