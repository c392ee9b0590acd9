// Reads every key=value pair of a file into a map.
#include <stdio.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

// Walks the file line by line, passes over comments and hands each remaining line to
// vemo::PutPairLine to store in the caller's map. A failed store ends the walk with -1 and does
// not take back earlier pairs. The result is the map's whole item count, so entries present before
// the call are counted too.
extern "C" int VLIBCFileGetPair(const char *szFile, SzHash **ppHash)
try {
    if (!szFile || !ppHash || !*ppHash) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const int rc = vemo::ForEachFileLine(
        szFile,
        [&](const std::string &line) {
            if (vemo::IsCommentLine(line)) return vemo::LINE_NEXT;
            return vemo::PutPairLine(line, ppHash) ? vemo::LINE_NEXT : vemo::LINE_FAIL;
        },
        VEMO_HERE);
    if (rc < 0) return -1;
    return (*ppHash)->nItems;
}
VEMO_GUARD_END(-1)
