// Reads every key=value pair of a file into a map.
#include <stdio.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vlibc_file.h"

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
            std::string key, value;
            if (!vemo::SplitPair(line, key, value)) return vemo::LINE_NEXT;
            if (VLIBCSzHashSetValue(ppHash, key.c_str(), value.c_str()) < 0) {
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                return vemo::LINE_FAIL;
            }
            return vemo::LINE_NEXT;
        },
        VEMO_HERE);
    if (rc < 0) return -1;
    return (*ppHash)->nItems;
}
VEMO_GUARD_END(-1)
